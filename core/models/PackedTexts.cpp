/*
 * Packs up to eight texts of a record into one heap block: a flag byte, one length code per text,
 * then all characters, one byte each unless some text needs UTF-16, in which case every text is
 * widened. PackedTextsBlock owns the block; at() hands out a PackedText that points into it, so
 * that view lasts only until the block is next set, assigned or destroyed. The block does not
 * record how many texts it holds, so each call must pass the count it was built with. set() grows
 * the block in place where it can and otherwise rebuilds it through assign().
 */
#include "models/PackedTexts.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ZOLT::Win10::Core::Models {

// The block: a flag byte (1 = UTF-16), then one length code per text (0 for
// a null text, 1 + the length below 254, else 255 and four bytes of length),
// a padding byte where UTF-16 needs an even start, then the characters of
// every text one after the other.
namespace {

// Bit of the first byte marking the characters as UTF-16, two bytes each.
constexpr unsigned char Wide = 1;
// Code followed by the length as four bytes in host order; used from length 254 up, where the
// short code 1 + length would reach 255.
constexpr unsigned char LongLength = 255;
// Layout and set() size their arrays by this, so count may never exceed it.
constexpr int MaxTexts = 8;

// Without an early exit, so that the compiler can do it many units at once.
bool FitsLatin1(const char16_t* p, qsizetype n)
{
    // ORs the high byte of every unit together: any unit above 0xFF leaves it nonzero.
    char16_t high = 0;
    for (qsizetype i = 0; i < n; ++i)
        high |= p[i] & 0xFF00;
    return high == 0;
}

bool FitsLatin1(QStringView text)
{
    return FitsLatin1(text.utf16(), text.size());
}

void Narrow(unsigned char* to, const char16_t* from, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        to[i] = static_cast<unsigned char>(from[i]);
}

void Widen(char16_t* to, const unsigned char* from, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        to[i] = from[i];
}

// Example: length 253 takes 1 byte (code 254), length 254 takes 5; a null text always takes 1.
qsizetype CodeSize(bool present, qsizetype length)
{
    return (present && length + 1 >= LongLength) ? 1 + qsizetype(sizeof(quint32)) : 1;
}

// Returns where the next code goes; a null text gets 0, an empty one 1, so the two stay apart.
unsigned char* WriteCode(unsigned char* code, bool present, qsizetype length)
{
    if (!present) {
        *code++ = 0;
    } else if (length + 1 >= LongLength) {
        *code++ = LongLength;
        const auto n = quint32(length);
        std::memcpy(code, &n, sizeof n);
        code += sizeof n;
    } else {
        *code++ = static_cast<unsigned char>(length + 1);
    }
    return code;
}

// Where each text of a block is. Only the first `count` entries are set.
struct Layout
{
    std::array<qsizetype, MaxTexts> offset;  // in characters
    std::array<qsizetype, MaxTexts> length;
    std::array<bool, MaxTexts> present;
    qsizetype header = 0;  // bytes before the characters
    qsizetype chars = 0;
    bool wide = false;

    Layout(const unsigned char* block, int count)
    {
        // With no block every text is null: the header is the flag byte plus one zero code per
        // text and no characters follow.
        if (!block) {
            for (int i = 0; i < count; ++i) {
                offset[i] = length[i] = 0;
                present[i] = false;
            }
            header = 1 + count;
            return;
        }
        const unsigned char* code = block + 1;
        for (int i = 0; i < count; ++i) {
            present[i] = *code != 0;
            if (*code == LongLength) {
                quint32 n = 0;
                std::memcpy(&n, code + 1, sizeof n);
                length[i] = n;
                code += 1 + sizeof n;
            } else {
                length[i] = present[i] ? *code - 1 : 0;
                ++code;
            }
            offset[i] = chars;
            chars += length[i];
        }
        wide = (block[0] & Wide) != 0;
        header = code - block;
        // UTF-16 characters must start on an even offset: two texts give a 3-byte header, padded
        // to 4.
        if (wide && header % 2)
            ++header;
    }

    const void* data(const unsigned char* block, int i) const { return block + header + offset[i] * (wide ? 2 : 1); }

    bool same(const unsigned char* block, int i, const QString& value) const
    {
        // A null text against an empty value, or the reverse, differs although both lengths are 0.
        if (present[i] == value.isNull() || length[i] != value.size())
            return false;
        return wide ? QStringView(static_cast<const char16_t*>(data(block, i)), length[i]) == value
                    : QLatin1String(static_cast<const char*>(data(block, i)), length[i]) == value;
    }
};

}  // namespace

QString PackedText::toString() const
{
    if (!m_data)
        return {};
    // A present empty text has a data pointer into its block but size 0, and must come back as
    // empty, not null.
    if (m_size == 0)
        return QString(QLatin1String(""));  // empty, not null
    return m_wide ? utf16().toString() : QString(latin1());
}

bool PackedText::operator==(const QString& text) const
{
    return isNull() == text.isNull() && m_size == text.size() && sameChars(QStringView(text));
}

bool PackedText::isAscii() const
{
    if (m_wide) {
        const auto* p = static_cast<const char16_t*>(m_data);
        char16_t high = 0;
        for (qsizetype i = 0; i < m_size; ++i)
            high |= p[i] & 0xFF80;
        return high == 0;
    }
    const auto* p = static_cast<const unsigned char*>(m_data);
    unsigned char high = 0;
    for (qsizetype i = 0; i < m_size; ++i)
        high |= p[i] & 0x80;
    return high == 0;
}

PackedTextsBlock::~PackedTextsBlock()
{
    std::free(m_block);
}

PackedText PackedTextsBlock::at(int index, int count) const
{
    // Stays null when there is no block or the code at `index` is 0.
    PackedText found;
    if (!m_block)
        return found;
    const unsigned char* code = m_block + 1;
    // Sums the lengths before `index`; the loop still runs to `count` to find where the header
    // ends.
    qsizetype offset = 0;  // in characters, before `index`
    for (int i = 0; i < count; ++i) {
        qsizetype length = 0;
        if (*code == LongLength) {
            quint32 n = 0;
            std::memcpy(&n, code + 1, sizeof n);
            length = n;
        } else if (*code) {
            length = *code - 1;
        }
        if (i == index) {
            if (!*code)
                return found;
            found.m_size = length;
        } else if (i < index) {
            offset += length;
        }
        code += *code == LongLength ? 1 + sizeof(quint32) : 1;
    }
    found.m_wide = (m_block[0] & Wide) != 0;
    qsizetype header = code - m_block;
    if (found.m_wide && header % 2)
        ++header;
    found.m_data = m_block + header + offset * (found.m_wide ? 2 : 1);
    return found;
}

bool PackedTextsBlock::set(int index, int count, const QString& value)
{
    Q_ASSERT(count <= MaxTexts && index < count);
    const Layout old(m_block, count);
    if (old.same(m_block, index, value))
        return false;
    const bool present = !value.isNull();
    const qsizetype length = value.size();

    // The texts are mostly set one after the other into a new record: a
    // one-byte text after which all are empty only extends the block.
    const bool appending = m_block && present && !old.wide && old.offset[index] + old.length[index] == old.chars
        && CodeSize(old.present[index], old.length[index]) == CodeSize(present, length) && FitsLatin1(value);
    // Example: ("ab", null, null) with count 3 has a 4-byte header and 2 characters; setting text
    // 1 to "xyz" keeps its 1-byte code, so the block is reallocated to 4 + 2 + 3 = 9 bytes and
    // only code and characters are written.
    if (appending) {
        auto* grown =
            static_cast<unsigned char*>(std::realloc(m_block, size_t(old.header + old.offset[index] + length)));
        // A failed realloc leaves the old block in place, so the record keeps its previous texts.
        if (!grown)
            throw std::bad_alloc();
        m_block = grown;
        unsigned char* code = m_block + 1;
        // The codes before `index` keep their sizes, so this code is rewritten at the same place
        // and in the same number of bytes.
        for (int i = 0; i < index; ++i)
            code += CodeSize(old.present[i], old.length[i]);
        WriteCode(code, present, length);
        Narrow(m_block + old.header + old.offset[index], QStringView(value).utf16(), length);
        return true;
    }

    // Anything else: the block built anew around the new text.
    std::array<PackedText, MaxTexts> texts;
    for (int i = 0; i < count; ++i) {
        if (i == index) {
            texts[size_t(i)] = PackedText(value);
        } else if (old.present[i]) {
            // These point into the old block, which assign() frees only after copying them.
            texts[size_t(i)].m_data = old.data(m_block, i);
            texts[size_t(i)].m_size = old.length[i];
            texts[size_t(i)].m_wide = old.wide;
        }
    }
    assign(texts.data(), count);
    return true;
}

void PackedTextsBlock::assign(const PackedText* values, int count)
{
    Q_ASSERT(count <= MaxTexts);
    bool any = false;
    bool wide = false;
    qsizetype header = 1;
    qsizetype chars = 0;
    for (int i = 0; i < count; ++i) {
        const PackedText& value = values[i];
        any = any || !value.isNull();
        // A wide text whose units all fit in one byte is narrowed rather than widening the whole
        // block.
        wide = wide || (value.isWide() && !FitsLatin1(value.utf16()));
        header += CodeSize(!value.isNull(), value.size());
        chars += value.size();
    }
    unsigned char* block = nullptr;
    // When every text is null no block is made; a null m_block reads back as all texts null.
    if (any) {
        if (wide && header % 2)
            ++header;
        block = static_cast<unsigned char*>(std::malloc(size_t(header + chars * (wide ? 2 : 1))));
        if (!block)
            throw std::bad_alloc();
        block[0] = wide ? Wide : 0;
        unsigned char* code = block + 1;
        unsigned char* out = block + header;
        for (int i = 0; i < count; ++i) {
            const PackedText& value = values[i];
            const qsizetype n = value.size();
            code = WriteCode(code, !value.isNull(), n);
            if (n == 0)
                continue;
            // Copies as-is when widths match, otherwise widens Latin-1 bytes or narrows UTF-16
            // units that fit.
            if (value.isWide() == wide)
                std::memcpy(out, value.m_data, size_t(n) * (wide ? 2 : 1));
            else if (wide)
                Widen(reinterpret_cast<char16_t*>(out), static_cast<const unsigned char*>(value.m_data), n);
            else
                Narrow(out, value.utf16().utf16(), n);
            out += n * (wide ? 2 : 1);
        }
        // Zeroes the padding byte between the last code and the characters.
        if (wide && (code - block) % 2)
            *code = 0;  // the padding byte
    }
    // Freed only now, since `values` may point into the old block, as set() passes them.
    std::free(m_block);
    m_block = block;
}

void PackedTextsBlock::assignLatin1(const char* const* data, const qsizetype* sizes, int count)
{
    Q_ASSERT(count <= MaxTexts);
    bool any = false;
    qsizetype header = 1;
    qsizetype chars = 0;
    for (int i = 0; i < count; ++i) {
        // A null pointer marks a null text, whose size is then ignored; bytes are copied as they
        // are, with no width flag.
        any = any || data[i];
        header += CodeSize(data[i] != nullptr, sizes[i]);
        chars += data[i] ? sizes[i] : 0;
    }
    unsigned char* block = nullptr;
    if (any) {
        block = static_cast<unsigned char*>(std::malloc(size_t(header + chars)));
        if (!block)
            throw std::bad_alloc();
        block[0] = 0;
        unsigned char* code = block + 1;
        unsigned char* out = block + header;
        for (int i = 0; i < count; ++i) {
            code = WriteCode(code, data[i] != nullptr, data[i] ? sizes[i] : 0);
            if (data[i] && sizes[i]) {
                std::memcpy(out, data[i], size_t(sizes[i]));
                out += sizes[i];
            }
        }
    }
    std::free(m_block);
    m_block = block;
}

}  // namespace ZOLT::Win10::Core::Models
