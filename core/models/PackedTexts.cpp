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

constexpr unsigned char Wide = 1;
constexpr unsigned char LongLength = 255;
constexpr int MaxTexts = 16;

bool FitsLatin1(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

}  // namespace

QString PackedText::toString() const
{
    if (!m_data)
        return {};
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
        for (qsizetype i = 0; i < m_size; ++i) {
            if (p[i] >= 0x80)
                return false;
        }
        return true;
    }
    const auto* p = static_cast<const unsigned char*>(m_data);
    for (qsizetype i = 0; i < m_size; ++i) {
        if (p[i] >= 0x80)
            return false;
    }
    return true;
}

PackedTextsBlock::~PackedTextsBlock()
{
    std::free(m_block);
}

PackedText PackedTextsBlock::at(int index, int count) const
{
    PackedText found;
    if (!m_block)
        return found;
    const unsigned char* code = m_block + 1;
    qsizetype offset = 0;  // in characters, before `index`
    qsizetype size = 0;
    bool present = false;
    for (int i = 0; i < count; ++i) {
        qsizetype length = 0;
        const bool isPresent = *code != 0;
        if (*code == LongLength) {
            quint32 n = 0;
            std::memcpy(&n, code + 1, sizeof n);
            length = n;
            code += 1 + sizeof n;
        } else {
            length = isPresent ? *code - 1 : 0;
            ++code;
        }
        if (i < index) {
            offset += length;
        } else if (i == index) {
            size = length;
            present = isPresent;
        }
    }
    if (!present)
        return found;
    const bool wide = (m_block[0] & Wide) != 0;
    qsizetype header = code - m_block;
    if (wide && header % 2)
        ++header;
    found.m_wide = wide;
    found.m_size = size;
    found.m_data = m_block + header + offset * (wide ? 2 : 1);
    return found;
}

void PackedTextsBlock::set(int index, int count, const QString& value)
{
    Q_ASSERT(count <= MaxTexts && index < count);
    // Every text as it will be: the old ones in place, the new one at index.
    std::array<QStringView, MaxTexts> views{};
    std::array<QLatin1String, MaxTexts> narrow{};
    std::array<bool, MaxTexts> present{};
    std::array<bool, MaxTexts> isWide{};
    bool wide = false;
    bool any = false;
    qsizetype chars = 0;
    qsizetype header = 1;
    for (int i = 0; i < count; ++i) {
        if (i == index) {
            present[i] = !value.isNull();
            views[i] = value;
            isWide[i] = true;
            wide = wide || (present[i] && !FitsLatin1(value));
        } else {
            const PackedText old = at(i, count);
            present[i] = !old.isNull();
            isWide[i] = old.isWide();
            if (old.isWide()) {
                views[i] = old.utf16();
                wide = wide || (present[i] && !FitsLatin1(old.utf16()));
            } else {
                narrow[i] = old.latin1();
            }
        }
        const qsizetype length = isWide[i] ? views[i].size() : narrow[i].size();
        any = any || present[i];
        chars += length;
        header += (present[i] && length + 1 >= LongLength) ? 1 + qsizetype(sizeof(quint32)) : 1;
    }
    if (!any) {
        std::free(m_block);
        m_block = nullptr;
        return;
    }
    if (wide && header % 2)
        ++header;
    auto* block = static_cast<unsigned char*>(std::malloc(size_t(header + chars * (wide ? 2 : 1))));
    if (!block)
        throw std::bad_alloc();
    block[0] = wide ? Wide : 0;
    unsigned char* code = block + 1;
    unsigned char* out = block + header;
    for (int i = 0; i < count; ++i) {
        const qsizetype length = isWide[i] ? views[i].size() : narrow[i].size();
        if (!present[i]) {
            *code++ = 0;
        } else if (length + 1 >= LongLength) {
            *code++ = LongLength;
            const auto n = quint32(length);
            std::memcpy(code, &n, sizeof n);
            code += sizeof n;
        } else {
            *code++ = static_cast<unsigned char>(length + 1);
        }
        if (wide) {
            auto* to = reinterpret_cast<char16_t*>(out);
            if (isWide[i]) {
                std::memcpy(to, views[i].utf16(), size_t(length) * 2);
            } else {
                for (qsizetype k = 0; k < length; ++k)
                    to[k] = static_cast<unsigned char>(narrow[i].data()[k]);
            }
            out += length * 2;
        } else {
            if (isWide[i]) {
                const char16_t* from = views[i].utf16();
                for (qsizetype k = 0; k < length; ++k)
                    out[k] = static_cast<unsigned char>(from[k]);
            } else if (length) {
                std::memcpy(out, narrow[i].data(), size_t(length));
            }
            out += length;
        }
    }
    if (wide && (code - block) % 2)
        *code = 0;  // the padding byte
    std::free(m_block);
    m_block = block;
}

}  // namespace ZOLT::Win10::Core::Models
