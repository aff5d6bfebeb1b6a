#include "Views/MainPage.Search.h"

#include <QLocale>

#include <algorithm>
#include <atomic>

namespace ZOLT::Win10::Views {

using Core::Models::CollectionChangeAction;
using Core::Models::SubscriptionToken;

namespace {

// Lower-cases in the current culture. Plain ASCII text lowers the same in
// every culture except the Turkic ones (I to dotless i), so it skips the
// culture's own conversion, which costs a call into the locale library.
class Lowering
{
public:
    Lowering() : m_turkic(IsTurkic(m_culture.language())) {}

    void Append(QString& out, const QString& text) const
    {
        const qsizetype at = out.size();
        const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
        const qsizetype n = text.size();
        bool ascii = !m_turkic;
        for (qsizetype i = 0; ascii && i < n; ++i)
            ascii = p[i] < 0x80;
        if (!ascii) {
            out += m_culture.toLower(text);
            return;
        }
        out.resize(at + n);
        char16_t* q = reinterpret_cast<char16_t*>(out.data()) + at;
        for (qsizetype i = 0; i < n; ++i)
            q[i] = (p[i] >= u'A' && p[i] <= u'Z') ? char16_t(p[i] + 32) : p[i];
    }

    QString Lower(const QString& text) const
    {
        QString out;
        Append(out, text);
        return out;
    }

private:
    static bool IsTurkic(QLocale::Language l) { return l == QLocale::Turkish || l == QLocale::Azerbaijani; }

    QLocale m_culture;
    bool m_turkic;
};

// The lower-cased texts of one field of every product, one after the other
// in list order in one buffer, each followed by a NUL, with where each starts.
// A search is one pass over the buffer instead of one per product.
struct TextColumn
{
    QString text;
    std::vector<qsizetype> starts;  // one per product, and the end

    void Build(const ProductSearch::ProductList& list, QString (ProductSearch::Product::*field)() const,
               const Lowering& lowering)
    {
        text.clear();
        starts.clear();
        starts.reserve(size_t(list.size()) + 1);
        qsizetype chars = 0;
        for (const auto& product : list)
            chars += (product ? (product.get()->*field)().size() : 0) + 1;
        text.reserve(chars);
        for (const auto& product : list) {
            starts.push_back(text.size());
            if (product)
                lowering.Append(text, (product.get()->*field)());
            text += QChar(u'\0');
        }
        starts.push_back(text.size());
    }

    // Marks the products whose text contains needle.
    void Match(const QString& needle, std::vector<char>& hits) const
    {
        const QStringView all(text);
        const qsizetype n = qsizetype(starts.size()) - 1;
        qsizetype entry = 0;
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = all.indexOf(needle, from);
            if (at < 0)
                return;
            while (entry + 1 < n && starts[size_t(entry) + 1] <= at)
                ++entry;
            const qsizetype end = starts[size_t(entry) + 1] - 1;  // the NUL after the entry
            if (at + needle.size() <= end) {
                hits[size_t(entry)] = 1;
                from = end + 1;  // the next product
            } else {
                from = at + 1;  // the match runs into the next product's text
            }
        }
    }
};

}  // namespace

struct ProductSearch::State
{
    std::weak_ptr<ProductList> list;
    const ProductList* listIdentity = nullptr;
    SubscriptionToken listToken = 0;
    SubscriptionToken textToken = 0;

    // What has to be rebuilt before the next answer. The text flags are also
    // set by products of the catalogue, on whatever thread changes them.
    bool membershipDirty = true;
    std::atomic<bool> gtinDirty{true};
    std::atomic<bool> textDirty{true};

    QHash<QString, qsizetype> firstByGtin;  // code -> first index in list order
    TextColumn names;
    TextColumn descriptions;
    std::vector<qsizetype> nameLengths;  // of the names as they are, for the order

    // The first index of code in list order, found again by a scan.
    void RefreshCode(const ProductList& list, const QString& code)
    {
        if (code.isEmpty())
            return;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const ProductPtr& product = list.at(i);
            if (product && product->Gtin() == code) {
                firstByGtin.insert(code, i);
                return;
            }
        }
        firstByGtin.remove(code);
    }

    // Indexes at or after `from` move by `by` (an insertion or a removal).
    void ShiftCodes(qsizetype from, qsizetype by)
    {
        for (auto it = firstByGtin.begin(); it != firstByGtin.end(); ++it) {
            if (*it >= from)
                *it += by;
        }
    }

    static QString CodeOf(const ProductPtr& product) { return product ? product->Gtin() : QString(); }

    // Single changes keep the GTIN map in step and mark the new product as
    // indexed; the texts are built again at the next name search. A reset or
    // a move rebuilds everything at the next look-up.
    void OnListChanged(const ProductList& list, const ProductList::Change& change)
    {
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
                    ShiftCodes(at, +1);
                // Earlier products keep their code: only a product in front of
                // the known one, or a new code, changes the answer.
                const QString code = CodeOf(product);
                const auto known = firstByGtin.constFind(code);
                if (!code.isEmpty() && (known == firstByGtin.cend() || *known > at))
                    firstByGtin.insert(code, at);
            }
            return;
        }
        case CollectionChangeAction::Remove: {
            // The product stays marked: a change it announces later only
            // costs a rebuild.
            const qsizetype at = change.oldStartingIndex;
            textDirty = true;
            if (!gtinDirty) {
                ShiftCodes(at + 1, -1);
                RefreshCode(list, CodeOf(change.oldItems.first()));
            }
            return;
        }
        case CollectionChangeAction::Replace:
            if (const ProductPtr& product = change.newItems.first())
                product->SetIndexed(true);
            textDirty = true;
            if (!gtinDirty) {
                RefreshCode(list, CodeOf(change.oldItems.first()));
                RefreshCode(list, CodeOf(change.newItems.first()));
            }
            return;
        default:
            membershipDirty = true;
            gtinDirty = textDirty = true;
            return;
        }
    }
};

ProductSearch::ProductSearch() : m_state(std::make_shared<State>())
{
    const std::weak_ptr<State> self = m_state;
    m_state->textToken = Product::SearchedTextChanged().subscribe([self](Product*, const QString& name) {
        const auto state = self.lock();
        if (!state)
            return;
        if (name.isEmpty() || name == QLatin1String("Gtin"))
            state->gtinDirty = true;
        if (name.isEmpty() || name == QLatin1String("Name") || name == QLatin1String("ShortDescription"))
            state->textDirty = true;
    });
}

ProductSearch::~ProductSearch()
{
    Detach();
    Product::SearchedTextChanged().unsubscribe(m_state->textToken);
}

void ProductSearch::Detach()
{
    State& s = *m_state;
    if (const auto list = s.list.lock())
        list->CollectionChanged.unsubscribe(s.listToken);
    s.list.reset();
    s.listIdentity = nullptr;
    s.listToken = 0;
    s.membershipDirty = true;
    s.gtinDirty = s.textDirty = true;
    s.firstByGtin.clear();
    s.names = {};
    s.descriptions = {};
    s.nameLengths = {};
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
        s.listToken = products->CollectionChanged.subscribe([self, raw](const ProductList::Change& change) {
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
    s.gtinDirty = s.textDirty = true;
}

void ProductSearch::BuildGtins(const ProductList& products)
{
    State& s = *m_state;
    s.gtinDirty = false;  // before the pass: a change during it marks it again
    s.firstByGtin.clear();
    s.firstByGtin.reserve(products.size());
    // Walking backwards lets the earliest product of a code win.
    for (qsizetype i = products.size() - 1; i >= 0; --i) {
        const ProductPtr& product = products.at(i);
        if (product && !product->Gtin().isEmpty())
            s.firstByGtin.insert(product->Gtin(), i);
    }
}

void ProductSearch::BuildTexts(const ProductList& products)
{
    State& s = *m_state;
    s.textDirty = false;
    const Lowering lowering;
    s.names.Build(products, &Product::Name, lowering);
    s.descriptions.Build(products, &Product::ShortDescription, lowering);
    s.nameLengths.resize(size_t(products.size()));
    for (qsizetype i = 0; i < products.size(); ++i) {
        const ProductPtr& product = products.at(i);
        s.nameLengths[size_t(i)] = product ? product->Name().size() : 0;
    }
}

void ProductSearch::Prepare(const ProductListPtr& products)
{
    if (!products)
        return;
    Follow(products);
    State& s = *m_state;
    if (s.gtinDirty)
        BuildGtins(*products);
    if (s.textDirty)
        BuildTexts(*products);
}

ProductSearch::ProductPtr ProductSearch::FindByGtin(const ProductListPtr& products, const QString& code)
{
    if (!products || code.isEmpty())
        return nullptr;
    Follow(products);
    State& s = *m_state;
    if (s.gtinDirty)
        BuildGtins(*products);
    const auto it = s.firstByGtin.constFind(code);
    return it == s.firstByGtin.cend() ? nullptr : products->at(*it);
}

QList<ProductSearch::ProductPtr> ProductSearch::FindByText(const ProductListPtr& products, const QString& text,
                                                           bool activeOnly)
{
    QList<ProductPtr> found;
    if (!products)
        return found;
    Follow(products);
    State& s = *m_state;
    if (s.textDirty)
        BuildTexts(*products);

    const qsizetype n = products->size();
    const QString needle = Lowering().Lower(text);
    std::vector<char> hits(size_t(n), 0);
    s.names.Match(needle, hits);
    s.descriptions.Match(needle, hits);

    // Longest name first, equal lengths in list order: a counting sort by
    // name length, stable by construction.
    std::vector<qsizetype> order;
    qsizetype longest = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!hits[size_t(i)])
            continue;
        const ProductPtr& product = products->at(i);
        if (!product || (activeOnly && !product->Active()))
            continue;
        order.push_back(i);
        longest = std::max(longest, s.nameLengths[size_t(i)]);
    }
    std::vector<qsizetype> firstOfLength(size_t(longest) + 2, 0);
    for (const qsizetype i : order)
        ++firstOfLength[size_t(longest - s.nameLengths[size_t(i)]) + 1];
    for (size_t l = 1; l < firstOfLength.size(); ++l)
        firstOfLength[l] += firstOfLength[l - 1];
    found.resize(qsizetype(order.size()));
    for (const qsizetype i : order)
        found[firstOfLength[size_t(longest - s.nameLengths[size_t(i)])]++] = products->at(i);
    return found;
}

}  // namespace ZOLT::Win10::Views
