#include "Views/MainPage.Search.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace ZOLT::Win10::Views {

using Core::Models::BaseModel;
using Core::Models::CollectionChangeAction;
using Core::Models::SubscriptionToken;

struct ProductSearch::State
{
    struct Subscription
    {
        std::weak_ptr<Product> product;
        SubscriptionToken token = 0;
    };

    std::weak_ptr<ProductList> list;
    const ProductList* listIdentity = nullptr;
    SubscriptionToken listToken = 0;
    QHash<const Product*, Subscription> products;

    // What has to be rebuilt before the next answer.
    bool membershipDirty = true;
    bool gtinDirty = true;
    bool textDirty = true;

    QHash<QString, qsizetype> firstByGtin;   // code -> first index in list order
    std::vector<QString> lowerNames;          // aligned with the list
    std::vector<QString> lowerDescriptions;

    void Watch(const ProductPtr& product, const std::weak_ptr<State>& self)
    {
        if (!product)
            return;
        const auto known = products.find(product.get());
        if (known != products.end()) {
            if (!known->product.expired())
                return;
            products.erase(known);  // a new product where a dropped one used to live
        }
        const SubscriptionToken token = product->PropertyChanged.subscribe(
            [self](BaseModel* sender, const QString& name) {
                const auto state = self.lock();
                if (!state)
                    return;
                if (name.isEmpty() || name == QLatin1String("Gtin"))
                    state->gtinDirty = true;
                if (name.isEmpty() || name == QLatin1String("Name") || name == QLatin1String("ShortDescription"))
                    state->renamed.insert(static_cast<const Product*>(sender));
            });
        products.insert(product.get(), {product, token});
    }

    static void Unwatch(const Subscription& s)
    {
        if (const auto product = s.product.lock())
            product->PropertyChanged.unsubscribe(s.token);
    }

    void Lower(qsizetype i, const ProductPtr& product)
    {
        const QLocale culture;
        lowerNames[size_t(i)] = product ? culture.toLower(product->Name()) : QString();
        lowerDescriptions[size_t(i)] = product ? culture.toLower(product->ShortDescription()) : QString();
    }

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

    // Single changes keep the GTIN map and the lower-cased texts in step and
    // watch new products; a reset or a move rebuilds everything at the next
    // look-up.
    void OnListChanged(const ProductList& list, const ProductList::Change& change, const std::weak_ptr<State>& self)
    {
        if (membershipDirty)
            return;
        const bool single = change.newItems.size() <= 1 && change.oldItems.size() <= 1;
        switch (single ? change.action : CollectionChangeAction::Reset) {
        case CollectionChangeAction::Add: {
            const ProductPtr& product = change.newItems.first();
            const qsizetype at = change.newStartingIndex;
            Watch(product, self);
            if (!textDirty) {
                lowerNames.insert(lowerNames.begin() + at, QString());
                lowerDescriptions.insert(lowerDescriptions.begin() + at, QString());
                Lower(at, product);
            }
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
            // The product's subscription stays until the next full pass; a
            // change it reports then only costs a rebuild.
            const qsizetype at = change.oldStartingIndex;
            if (!textDirty) {
                lowerNames.erase(lowerNames.begin() + at);
                lowerDescriptions.erase(lowerDescriptions.begin() + at);
            }
            if (!gtinDirty) {
                ShiftCodes(at + 1, -1);
                RefreshCode(list, CodeOf(change.oldItems.first()));
            }
            return;
        }
        case CollectionChangeAction::Replace:
            Watch(change.newItems.first(), self);
            if (!textDirty)
                Lower(change.newStartingIndex, change.newItems.first());
            if (!gtinDirty) {
                RefreshCode(list, CodeOf(change.oldItems.first()));
                RefreshCode(list, CodeOf(change.newItems.first()));
            }
            return;
        default:
            membershipDirty = gtinDirty = textDirty = true;
            return;
        }
    }

    // Products renamed since the texts were lower-cased.
    QSet<const Product*> renamed;
};

ProductSearch::ProductSearch() : m_state(std::make_shared<State>()) {}

ProductSearch::~ProductSearch()
{
    Detach();
}

void ProductSearch::Detach()
{
    State& s = *m_state;
    if (const auto list = s.list.lock())
        list->CollectionChanged.unsubscribe(s.listToken);
    for (const State::Subscription& sub : std::as_const(s.products))
        State::Unwatch(sub);
    s.products.clear();
    s.list.reset();
    s.listIdentity = nullptr;
    s.listToken = 0;
    s.membershipDirty = s.gtinDirty = s.textDirty = true;
    s.firstByGtin.clear();
    s.lowerNames.clear();
    s.lowerDescriptions.clear();
    s.renamed.clear();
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
                state->OnListChanged(*raw, change, self);
        });
    }
    if (!s.membershipDirty)
        return;

    // Keep the subscriptions of products still listed, add the new ones and
    // drop those of products that left.
    QHash<const Product*, State::Subscription> previous;
    previous.swap(s.products);
    s.products.reserve(products->size());
    const std::weak_ptr<State> self = m_state;
    for (const ProductPtr& product : *products) {
        if (!product || s.products.contains(product.get()))
            continue;
        const auto kept = previous.constFind(product.get());
        if (kept != previous.cend() && !kept->product.expired()) {
            s.products.insert(product.get(), *kept);
            previous.erase(kept);
        } else {
            s.Watch(product, self);
        }
    }
    for (const State::Subscription& sub : std::as_const(previous))
        State::Unwatch(sub);
    s.membershipDirty = false;
    s.gtinDirty = s.textDirty = true;
}

void ProductSearch::Prepare(const ProductListPtr& products)
{
    if (!products)
        return;
    Follow(products);
    State& s = *m_state;
    if (s.gtinDirty) {
        s.firstByGtin.clear();
        s.firstByGtin.reserve(products->size());
        // Walking backwards lets the earliest product of a code win.
        for (qsizetype i = products->size() - 1; i >= 0; --i) {
            const ProductPtr& product = products->at(i);
            if (product && !product->Gtin().isEmpty())
                s.firstByGtin.insert(product->Gtin(), i);
        }
        s.gtinDirty = false;
    }
}

ProductSearch::ProductPtr ProductSearch::FindByGtin(const ProductListPtr& products, const QString& code)
{
    if (!products || code.isEmpty())
        return nullptr;
    Prepare(products);
    const State& s = *m_state;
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
    const QLocale culture;
    if (s.textDirty) {
        const qsizetype n = products->size();
        s.lowerNames.assign(size_t(n), QString());
        s.lowerDescriptions.assign(size_t(n), QString());
        for (qsizetype i = 0; i < n; ++i) {
            if (const ProductPtr& product = products->at(i)) {
                s.lowerNames[size_t(i)] = culture.toLower(product->Name());
                s.lowerDescriptions[size_t(i)] = culture.toLower(product->ShortDescription());
            }
        }
        s.textDirty = false;
        s.renamed.clear();
    } else if (!s.renamed.isEmpty()) {
        for (qsizetype i = 0; i < products->size(); ++i) {
            const ProductPtr& product = products->at(i);
            if (product && s.renamed.contains(product.get()))
                s.Lower(i, product);
        }
        s.renamed.clear();
    }

    const QString needle = culture.toLower(text);
    for (qsizetype i = 0; i < products->size(); ++i) {
        const ProductPtr& product = products->at(i);
        if (!product)
            continue;
        const bool matches = s.lowerNames[size_t(i)].contains(needle) || s.lowerDescriptions[size_t(i)].contains(needle);
        if (matches && (!activeOnly || product->Active()))
            found.append(product);
    }
    std::stable_sort(found.begin(), found.end(), [](const ProductPtr& a, const ProductPtr& b) {
        return a->Name().size() > b->Name().size();
    });
    return found;
}

} // namespace ZOLT::Win10::Views
