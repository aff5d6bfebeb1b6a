#include "Views/MainPage.Search.h"

#include <QLocale>

#include <string>
#include <string_view>
#include <utility>

#include <algorithm>
#include <atomic>

namespace ZOLT::Win10::Views {

using Core::Models::CollectionChangeAction;
using Core::Models::Subscription;

namespace {

using Core::Models::PackedText;

// Lower-cases in the current culture, into UTF-8. Plain ASCII text lowers
// the same in every culture except the Turkic ones (I to dotless i), so it
// skips the culture's own conversion, which costs a call into the locale
// library. A substring of the lower-cased UTF-8 is a substring of the
// lower-cased text, so the search compares bytes.
class Lowering
{
public:
    Lowering() : m_turkic(IsTurkic(m_culture.language())) {}

    void Append(std::string& out, const PackedText& text) const
    {
        if (text.isNull())
            return;
        if (!m_turkic) {
            // Lowered as ASCII while checking that it is; taken back otherwise.
            const size_t at = out.size();
            out.resize(at + size_t(text.size()));
            char* q = out.data() + at;
            unsigned high = 0;
            if (text.isWide()) {
                const char16_t* from = text.utf16().utf16();
                for (qsizetype i = 0; i < text.size(); ++i) {
                    high |= from[i] & 0xFF80u;
                    q[i] = AsciiLower(char(from[i]));
                }
            } else {
                const char* from = text.latin1().data();
                for (qsizetype i = 0; i < text.size(); ++i) {
                    high |= static_cast<unsigned char>(from[i]) & 0x80u;
                    q[i] = AsciiLower(from[i]);
                }
            }
            if (high == 0)
                return;
            out.resize(at);
        }
        out += m_culture.toLower(text.toString()).toStdString();
    }

    std::string Lower(const QString& text) const
    {
        return (m_turkic ? m_culture.toLower(text) : LowerAsciiOrCulture(text)).toStdString();
    }

private:
    static bool IsTurkic(QLocale::Language l) { return l == QLocale::Turkish || l == QLocale::Azerbaijani; }
    static char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

    QString LowerAsciiOrCulture(const QString& text) const
    {
        for (const QChar c : text) {
            if (c.unicode() >= 0x80)
                return m_culture.toLower(text);
        }
        return text.toLower();
    }

    QLocale m_culture;
    bool m_turkic;
};

// The lower-cased texts of one field of every product, as UTF-8 one after
// the other in list order in one buffer, each followed by a NUL, with where
// each starts. A search is one pass over the buffer instead of one per
// product.
struct TextColumn
{
    std::string text;
    std::vector<quint32> starts;  // one per product, and the end

    // Empties the column for entries texts of about bytes in all.
    void Begin(size_t entries, size_t bytes)
    {
        text.clear();
        starts.clear();
        starts.reserve(entries + 1);
        text.reserve(bytes);
    }

    void Append(const PackedText& value, const Lowering& lowering)
    {
        starts.push_back(quint32(text.size()));
        lowering.Append(text, value);
        text += '\0';
    }

    void End()
    {
        starts.push_back(quint32(text.size()));
        text.shrink_to_fit();
    }

    // Marks the products whose text contains needle.
    void Match(std::string_view needle, std::vector<char>& hits) const
    {
        const std::string_view all(text);
        const size_t n = starts.size() - 1;
        size_t entry = 0;
        size_t from = 0;
        for (;;) {
            const size_t at = all.find(needle, from);
            if (at == std::string_view::npos)
                return;
            while (entry + 1 < n && starts[entry + 1] <= at)
                ++entry;
            const size_t end = starts[entry + 1] - 1;  // the NUL after the entry
            if (at + needle.size() <= end) {
                hits[entry] = 1;
                from = end + 1;  // the next product
            } else {
                from = at + 1;  // the match runs into the next product's text
            }
        }
    }
};

// GTIN -> the index of the first product in list order that carries it: an
// open-addressed table of indexes whose keys are the products' own codes,
// so no code is copied. Every entry names a product of the list that
// carries its code; the callers keep it so across a change of the list.
class CodeIndex
{
public:
    void Clear()
    {
        m_slots = {};
        m_used = 0;
    }

    // Empties the table, with room for entries codes.
    void Begin(size_t entries)
    {
        Clear();
        Reserve(entries);
    }

    // Adds the codes of the products at [from, to), after those before from.
    void Add(const ProductSearch::ProductList& list, qsizetype from, qsizetype to)
    {
        for (qsizetype i = from; i < to; ++i) {
            const ProductSearch::ProductPtr& product = list.at(i);
            if (!product)
                continue;
            const PackedText code = product->GtinText();
            if (code.size() == 0)
                continue;
            const quint32 hash = Hash(code);
            size_t slot = hash & Mask();
            for (;; slot = (slot + 1) & Mask()) {
                if (!m_slots[slot].index1) {
                    m_slots[slot] = {hash, quint32(i) + 1};
                    ++m_used;
                    break;
                }
                if (m_slots[slot].hash == hash && CodeAt(list, m_slots[slot].index1 - 1).sameChars(code))
                    break;  // an earlier product has it
            }
        }
    }

    // The first index of code; -1 when no product carries it.
    qsizetype Find(const ProductSearch::ProductList& list, QStringView code) const
    {
        const qsizetype slot = SlotOf(list, code);
        return slot < 0 ? -1 : qsizetype(m_slots[size_t(slot)].index1) - 1;
    }

    void Assign(const ProductSearch::ProductList& list, QStringView code, qsizetype index)
    {
        if (const qsizetype slot = SlotOf(list, code); slot >= 0) {
            m_slots[size_t(slot)].index1 = quint32(index) + 1;
            return;
        }
        Reserve(m_used + 1);
        const quint32 hash = Hash(code);
        size_t slot = hash & Mask();
        while (m_slots[slot].index1)
            slot = (slot + 1) & Mask();
        m_slots[slot] = {hash, quint32(index) + 1};
        ++m_used;
    }

    void Erase(const ProductSearch::ProductList& list, QStringView code)
    {
        if (const qsizetype slot = SlotOf(list, code); slot >= 0)
            EraseSlot(size_t(slot));
    }

    // Drops the entry of the product that was at index with this code (it is
    // no longer there, so its code cannot be read from the list).
    void EraseAt(QStringView code, qsizetype index)
    {
        if (m_slots.empty() || code.isEmpty())
            return;
        const quint32 hash = Hash(code);
        for (size_t slot = hash & Mask(); m_slots[slot].index1; slot = (slot + 1) & Mask()) {
            if (m_slots[slot].hash == hash && m_slots[slot].index1 == quint32(index) + 1) {
                EraseSlot(slot);
                return;
            }
        }
    }

    // Indexes at or after from move by `by` (an insertion or a removal).
    void Shift(qsizetype from, qsizetype by)
    {
        for (Slot& s : m_slots) {
            if (s.index1 && qsizetype(s.index1) - 1 >= from)
                s.index1 = quint32(qsizetype(s.index1) + by);
        }
    }

private:
    struct Slot
    {
        quint32 hash = 0;
        quint32 index1 = 0;  // the index + 1; 0 for a free slot
    };

    // FNV-1a over the UTF-16 units, the same for Latin-1 and UTF-16 texts.
    template<class Units> static quint32 HashUnits(const Units& units, qsizetype n)
    {
        quint32 h = 2166136261u;
        for (qsizetype i = 0; i < n; ++i)
            h = (h ^ quint32(units(i))) * 16777619u;
        return h;
    }
    static quint32 Hash(QStringView code)
    {
        return HashUnits([&](qsizetype i) { return code.at(i).unicode(); }, code.size());
    }
    static quint32 Hash(const PackedText& code)
    {
        if (code.isWide())
            return Hash(code.utf16());
        const char* p = code.latin1().data();
        return HashUnits([&](qsizetype i) { return static_cast<unsigned char>(p[i]); }, code.size());
    }

    static PackedText CodeAt(const ProductSearch::ProductList& list, qsizetype index)
    {
        const ProductSearch::ProductPtr& product = list.at(index);
        return product ? product->GtinText() : PackedText();
    }

    size_t Mask() const { return m_slots.size() - 1; }

    qsizetype SlotOf(const ProductSearch::ProductList& list, QStringView code) const
    {
        if (m_slots.empty() || code.isEmpty())
            return -1;
        const quint32 hash = Hash(code);
        for (size_t slot = hash & Mask(); m_slots[slot].index1; slot = (slot + 1) & Mask()) {
            const Slot& s = m_slots[slot];
            if (s.hash == hash && qsizetype(s.index1) <= list.size() && CodeAt(list, s.index1 - 1).sameChars(code))
                return qsizetype(slot);
        }
        return -1;
    }

    // Up to three quarters full.
    void Reserve(size_t entries)
    {
        size_t size = 16;
        while (size * 3 < entries * 4)
            size *= 2;
        if (size <= m_slots.size())
            return;
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size));
        for (const Slot& s : old) {
            if (!s.index1)
                continue;
            size_t slot = s.hash & Mask();
            while (m_slots[slot].index1)
                slot = (slot + 1) & Mask();
            m_slots[slot] = s;
        }
    }

    // Linear probing: the entries after a freed slot move back into it where
    // their probe passes it.
    void EraseSlot(size_t hole)
    {
        m_slots[hole] = {};
        --m_used;
        for (size_t next = (hole + 1) & Mask(); m_slots[next].index1; next = (next + 1) & Mask()) {
            const size_t home = m_slots[next].hash & Mask();
            const bool passesHole = (next > hole) ? (home <= hole || home > next) : (home <= hole && home > next);
            if (passesHole) {
                m_slots[hole] = m_slots[next];
                m_slots[next] = {};
                hole = next;
            }
        }
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

// Products handled between two looks at the clock while a build runs
// against a deadline.
constexpr qsizetype ProductsPerChunk = 256;

// A build of the lower-cased texts under way, one pass over the products.
struct TextBuild
{
    qsizetype next = -1;  // the next product; -1 while no build is under way
    quint32 epoch = 0;  // textEpoch when it started
    quint32 activeEpoch = 0;  // activeEpoch when it started
    Lowering lowering;
    TextColumn names;
    TextColumn descriptions;
    std::vector<quint32> nameLengths;
    std::vector<char> active;
};

}  // namespace

struct ProductSearch::State
{
    std::weak_ptr<ProductList> list;
    const ProductList* listIdentity = nullptr;
    Subscription listSubscription;
    Subscription textSubscription;

    // What has to be rebuilt before the next answer. The text flags are also
    // set by products of the catalogue, on whatever thread changes them.
    bool membershipDirty = true;
    std::atomic<bool> gtinDirty{true};
    std::atomic<bool> textDirty{true};
    std::atomic<bool> activeDirty{true};
    // Counted up at every change of the list or of the products' searched
    // texts or flags (before a flag above is set): a build under way that
    // started at another count is stale.
    std::atomic<quint32> gtinEpoch{0};
    std::atomic<quint32> textEpoch{0};
    std::atomic<quint32> activeEpoch{0};

    // Builds under way (a part at a time); the GTIN table itself fills as
    // its build goes, the texts go in when all are done.
    qsizetype gtinNext = -1;
    quint32 gtinBuildEpoch = 0;
    TextBuild textBuild;

    void DirtyGtins()
    {
        ++gtinEpoch;
        gtinDirty = true;
    }
    void DirtyTexts()
    {
        ++textEpoch;
        textDirty = true;
    }
    void DirtyActive()
    {
        ++activeEpoch;
        activeDirty = true;
    }
    void DirtyAll()
    {
        DirtyGtins();
        DirtyTexts();
        DirtyActive();
    }

    CodeIndex firstByGtin;  // code -> first index in list order
    TextColumn names;
    TextColumn descriptions;
    std::vector<quint32> nameLengths;  // of the names as they are, for the order
    // Each product's Active, so that the filter does not visit every hit's
    // product, scattered over memory.
    std::vector<char> active;

    // The first index of code in list order, found again by a scan.
    void RefreshCode(const ProductList& list, const QString& code)
    {
        if (code.isEmpty())
            return;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const ProductPtr& product = list.at(i);
            if (product && product->GtinText().sameChars(code)) {
                firstByGtin.Assign(list, code, i);
                return;
            }
        }
        firstByGtin.Erase(list, code);
    }

    static QString CodeOf(const ProductPtr& product) { return product ? product->Gtin() : QString(); }

    // Single changes keep the GTIN map in step and mark the new product as
    // indexed; the texts are built again at the next name search. A reset or
    // a move rebuilds everything at the next look-up.
    void OnListChanged(const ProductList& list, const ProductList::Change& change)
    {
        // The places of the products move: a part built so far is stale.
        ++gtinEpoch;
        ++textEpoch;
        ++activeEpoch;
        if (membershipDirty)
            return;
        const bool single = change.newItems.size() <= 1 && change.oldItems.size() <= 1;
        switch (single ? change.action : CollectionChangeAction::Reset) {
        case CollectionChangeAction::Add: {
            const ProductPtr& product = change.newItems.first();
            const qsizetype at = change.newStartingIndex;
            if (product)
                product->SetIndexed(true);
            textDirty = true;
            if (!gtinDirty) {
                if (at != list.size() - 1)
                    firstByGtin.Shift(at, +1);
                // Earlier products keep their code: only a product in front of
                // the known one, or a new code, changes the answer.
                const QString code = CodeOf(product);
                const qsizetype known = firstByGtin.Find(list, code);
                if (!code.isEmpty() && (known < 0 || known > at))
                    firstByGtin.Assign(list, code, at);
            }
            return;
        }
        case CollectionChangeAction::Remove: {
            // The product stays marked: a change it announces later only
            // costs a rebuild.
            const qsizetype at = change.oldStartingIndex;
            textDirty = true;
            if (!gtinDirty) {
                // The entry of the product that left goes before the others
                // move, so every entry names a product carrying its code.
                const QString code = CodeOf(change.oldItems.first());
                firstByGtin.EraseAt(code, at);
                firstByGtin.Shift(at + 1, -1);
                RefreshCode(list, code);
            }
            return;
        }
        case CollectionChangeAction::Replace:
            if (const ProductPtr& product = change.newItems.first())
                product->SetIndexed(true);
            textDirty = true;
            if (!gtinDirty) {
                const QString code = CodeOf(change.oldItems.first());
                firstByGtin.EraseAt(code, change.oldStartingIndex);
                RefreshCode(list, code);
                RefreshCode(list, CodeOf(change.newItems.first()));
            }
            return;
        default:
            membershipDirty = true;
            DirtyAll();
            return;
        }
    }
};

ProductSearch::ProductSearch() : m_state(std::make_shared<State>())
{
    const std::weak_ptr<State> self = m_state;
    m_state->textSubscription = Product::SearchedTextChanged().subscribe([self](Product*, const QString& name) {
        const auto state = self.lock();
        if (!state)
            return;
        if (name.isEmpty() || name == QLatin1String("Gtin"))
            state->DirtyGtins();
        if (name.isEmpty() || name == QLatin1String("Name") || name == QLatin1String("ShortDescription"))
            state->DirtyTexts();
        if (name.isEmpty() || name == QLatin1String("Active"))
            state->DirtyActive();
    });
}

ProductSearch::~ProductSearch()
{
    Detach();
    m_state->textSubscription.reset();
}

ProductSearch& ProductSearch::operator=(ProductSearch&& other) noexcept
{
    std::swap(m_state, other.m_state);
    return *this;
}

void ProductSearch::Detach()
{
    State& s = *m_state;
    s.listSubscription.reset();
    s.list.reset();
    s.listIdentity = nullptr;
    s.membershipDirty = true;
    s.DirtyAll();
    s.gtinNext = -1;
    s.textBuild = {};
    s.firstByGtin.Clear();
    s.names = {};
    s.descriptions = {};
    s.nameLengths = {};
    s.active = {};
}

void ProductSearch::Follow(const ProductListPtr& products)
{
    State& s = *m_state;
    // A replaced list object, or a new one where a dropped one used to live.
    if (s.listIdentity != products.get() || s.list.expired()) {
        Detach();
        if (!products)
            return;
        s.list = products;
        s.listIdentity = products.get();
        std::weak_ptr<State> self = m_state;
        ProductList* raw = products.get();
        s.listSubscription = products->CollectionChanged.subscribe([self, raw](const ProductList::Change& change) {
            if (const auto state = self.lock())
                state->OnListChanged(*raw, change);
        });
    }
    if (!s.membershipDirty)
        return;
    // The products of the list announce their searched texts from now on.
    for (const ProductPtr& product : *products) {
        if (product)
            product->SetIndexed(true);
    }
    s.membershipDirty = false;
    s.DirtyAll();
}

bool ProductSearch::BuildGtins(const ProductList& products, const QDeadlineTimer& deadline)
{
    State& s = *m_state;
    const qsizetype n = products.size();
    if (s.gtinNext < 0 || s.gtinBuildEpoch != s.gtinEpoch) {
        s.gtinBuildEpoch = s.gtinEpoch;
        s.gtinNext = 0;
        s.firstByGtin.Begin(size_t(n));
    }
    while (s.gtinNext < n) {
        const qsizetype to = std::min(n, s.gtinNext + ProductsPerChunk);
        s.firstByGtin.Add(products, s.gtinNext, to);
        s.gtinNext = to;
        if (to < n && deadline.hasExpired())
            return false;
    }
    s.gtinNext = -1;
    // A change during the build (on another thread) marks it again.
    s.gtinDirty = false;
    if (s.gtinEpoch != s.gtinBuildEpoch)
        s.gtinDirty = true;
    return true;
}

bool ProductSearch::BuildTexts(const ProductList& products, const QDeadlineTimer& deadline)
{
    State& s = *m_state;
    TextBuild& b = s.textBuild;
    const qsizetype n = products.size();
    // A changed active flag only means the flags are taken again later.
    if (b.next < 0 || b.epoch != s.textEpoch) {
        // The buffers start at the size of the last build's, which they
        // mostly come to again; they grow if they must.
        const size_t nameBytes = std::max(s.names.text.size(), size_t(n) * 16);
        const size_t descriptionBytes = std::max(s.descriptions.text.size(), size_t(n) * 16);
        b = {};
        b.next = 0;
        b.epoch = s.textEpoch;
        b.activeEpoch = s.activeEpoch;
        b.nameLengths.resize(size_t(n));
        b.active.resize(size_t(n));
        b.names.Begin(size_t(n), nameBytes);
        b.descriptions.Begin(size_t(n), descriptionBytes);
    }
    while (b.next < n) {
        const qsizetype to = std::min(n, b.next + ProductsPerChunk);
        for (qsizetype i = b.next; i < to; ++i) {
            const Product* product = products.at(i).get();
            if (!product) {
                b.names.Append(PackedText(), b.lowering);
                b.descriptions.Append(PackedText(), b.lowering);
                continue;
            }
            const PackedText name = product->NameText();
            b.nameLengths[size_t(i)] = quint32(name.size());
            b.active[size_t(i)] = product->Active();
            b.names.Append(name, b.lowering);
            b.descriptions.Append(product->ShortDescriptionText(), b.lowering);
        }
        b.next = to;
        if (to < n && deadline.hasExpired())
            return false;
    }
    b.names.End();
    b.descriptions.End();
    s.names = std::move(b.names);
    s.descriptions = std::move(b.descriptions);
    s.nameLengths = std::move(b.nameLengths);
    s.active = std::move(b.active);
    const quint32 textEpoch = b.epoch;
    const quint32 activeEpoch = b.activeEpoch;
    b = {};
    // A change during the build (on another thread) marks it again.
    s.textDirty = false;
    s.activeDirty = false;
    if (s.textEpoch != textEpoch)
        s.textDirty = true;
    if (s.activeEpoch != activeEpoch)
        s.activeDirty = true;
    return true;
}

void ProductSearch::BuildActive(const ProductList& products)
{
    State& s = *m_state;
    s.activeDirty = false;
    s.active.resize(size_t(products.size()));
    for (qsizetype i = 0; i < products.size(); ++i) {
        const ProductPtr& product = products.at(i);
        s.active[size_t(i)] = product && product->Active();
    }
}

bool ProductSearch::Prepare(const ProductListPtr& products, QDeadlineTimer deadline)
{
    if (!products)
        return true;
    Follow(products);
    State& s = *m_state;
    if (s.gtinDirty && !BuildGtins(*products, deadline))
        return false;
    if (s.textDirty && !BuildTexts(*products, deadline))
        return false;
    return true;
}

ProductSearch::ProductPtr ProductSearch::FindByGtin(const ProductListPtr& products, const QString& code)
{
    if (!products || code.isEmpty())
        return nullptr;
    Follow(products);
    State& s = *m_state;
    if (s.gtinDirty)
        BuildGtins(*products, QDeadlineTimer(QDeadlineTimer::Forever));
    const qsizetype at = s.firstByGtin.Find(*products, code);
    return at < 0 ? nullptr : products->at(at);
}

Controls::ProductHits ProductSearch::FindByText(const ProductListPtr& products, const QString& text, bool activeOnly)
{
    if (!products)
        return {};
    Follow(products);
    State& s = *m_state;
    if (s.textDirty)
        BuildTexts(*products, QDeadlineTimer(QDeadlineTimer::Forever));
    // A flag changed while the texts were built in parts is taken again.
    if (activeOnly && s.activeDirty)
        BuildActive(*products);

    const qsizetype n = products->size();
    const std::string needle = Lowering().Lower(text);
    std::vector<char> hits(size_t(n), 0);
    s.names.Match(needle, hits);
    s.descriptions.Match(needle, hits);

    // Longest name first, equal lengths in list order: a counting sort by
    // name length, stable by construction.
    std::vector<quint32> order;
    size_t longest = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!hits[size_t(i)])
            continue;
        if (!products->at(i) || (activeOnly && !s.active[size_t(i)]))
            continue;
        order.push_back(quint32(i));
        longest = std::max<size_t>(longest, s.nameLengths[size_t(i)]);
    }
    std::vector<size_t> firstOfLength(longest + 2, 0);
    for (const quint32 i : order)
        ++firstOfLength[longest - s.nameLengths[i] + 1];
    for (size_t l = 1; l < firstOfLength.size(); ++l)
        firstOfLength[l] += firstOfLength[l - 1];
    std::vector<quint32> rows(order.size());
    for (const quint32 i : order)
        rows[firstOfLength[longest - s.nameLengths[i]]++] = i;
    return Controls::ProductHits(products->items(), std::move(rows));
}

}  // namespace ZOLT::Win10::Views
