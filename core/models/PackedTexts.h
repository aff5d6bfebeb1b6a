#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

namespace ZOLT::Win10::Core::Models {

// One text of a PackedTexts, read in place: Latin-1 bytes or UTF-16 units.
class PackedText
{
public:
    PackedText() = default;
    // A view of text (null stays null).
    explicit PackedText(const QString& text)
        : m_data(text.isNull() ? nullptr : text.utf16()),
          m_size(text.size()),
          m_wide(true)
    {}
    // A view of Latin-1 bytes (ASCII is Latin-1 too); data null for a null text.
    PackedText(const char* data, qsizetype size) : m_data(data), m_size(size) {}

    bool isNull() const { return m_data == nullptr; }
    bool isWide() const { return m_wide; }
    qsizetype size() const { return m_size; }
    QLatin1String latin1() const { return {static_cast<const char*>(m_data), m_size}; }
    QStringView utf16() const { return {static_cast<const char16_t*>(m_data), m_size}; }
    // Null text stays null, empty text stays empty.
    QString toString() const;
    // The same characters and the same nullness.
    bool operator==(const QString& text) const;
    // The same characters (nullness aside).
    bool sameChars(QStringView text) const { return m_wide ? utf16() == text : latin1() == text; }
    bool sameChars(const PackedText& other) const
    {
        if (other.m_wide)
            return sameChars(other.utf16());
        return m_wide ? utf16() == other.latin1() : latin1() == other.latin1();
    }
    // Whether every character is below 128.
    bool isAscii() const;

private:
    friend class PackedTextsBlock;
    const void* m_data = nullptr;
    qsizetype m_size = 0;
    bool m_wide = false;
};

// Several texts of a record in one heap block instead of one block each:
// a catalogue of many thousand products keeps its names, codes and
// descriptions in a fraction of the memory. Characters are one byte each
// (Latin-1) when every text of the block allows it, else UTF-16; null and
// empty texts stay apart. Replacing one text builds the block anew.
class PackedTextsBlock
{
public:
    PackedTextsBlock() = default;
    ~PackedTextsBlock();
    PackedTextsBlock(const PackedTextsBlock&) = delete;
    PackedTextsBlock& operator=(const PackedTextsBlock&) = delete;

    // No block yet: every text is null.
    bool isAllNull() const { return m_block == nullptr; }

protected:
    PackedText at(int index, int count) const;
    // False when the text already holds value (same characters and nullness).
    bool set(int index, int count, const QString& value);
    // Every text at once, into one new block.
    void assign(const PackedText* values, int count);
    // Every text at once from Latin-1 bytes (ASCII is Latin-1); a null
    // data pointer is a null text.
    void assignLatin1(const char* const* data, const qsizetype* sizes, int count);

private:
    unsigned char* m_block = nullptr;
};

template<int Count> class PackedTexts : public PackedTextsBlock
{
    static_assert(Count <= 8);

public:
    PackedText at(int index) const { return PackedTextsBlock::at(index, Count); }
    QString text(int index) const { return at(index).toString(); }
    bool set(int index, const QString& value) { return PackedTextsBlock::set(index, Count, value); }
    void assign(const std::array<PackedText, Count>& values) { PackedTextsBlock::assign(values.data(), Count); }
    void assignLatin1(const std::array<const char*, Count>& data, const std::array<qsizetype, Count>& sizes)
    {
        PackedTextsBlock::assignLatin1(data.data(), sizes.data(), Count);
    }
};

}  // namespace ZOLT::Win10::Core::Models
