#include "Views/MainPage.Search.h"

#include <QLocale>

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
        if (!product || products.contains(product.get()))
            return;
        const SubscriptionToken token = product->PropertyChanged.subscribe(
            [self](BaseModel*, const QString& name) {
                const auto state = self.lock();
                if (!state)
                    return;
                if (name.isEmpty() || name == QLatin1String("Gtin"))
                    state->gtinDirty = true;
                if (name.isEmpty() || name == QLatin1String("Name") || name == QLatin1String("ShortDescription"))
                    state->textDirty = true;
            });
        products.insert(product.get(), {product, token});
    }

    static void Unwatch(const Subscription& s)
    {
        if (const auto product = s.product.lock())
            product->PropertyChanged.unsubscribe(s.token);
    }

    // An append keeps what was built; anything else rebuilds at the next look-up.
    void OnListChanged(const ProductList& list, const ProductList::Change& change, const std::weak_ptr<State>& self)
    {
        const bool appended = change.action == CollectionChangeAction::Add && change.newItems.size() == 1
            && change.newStartingIndex == list.size() - 1;
        if (!appended || membershipDirty) {
            membershipDirty = gtinDirty = textDirty = true;
            return;
        }
        const ProductPtr& product = change.newItems.first();
        Watch(product, self);
        if (!gtinDirty && product && !product->Gtin().isEmpty() && !firstByGtin.contains(product->Gtin()))
            firstByGtin.insert(product->Gtin(), change.newStartingIndex);
        if (!textDirty) {
            const QLocale culture;
            lowerNames.push_back(product ? culture.toLower(product->Name()) : QString());
            lowerDescriptions.push_back(product ? culture.toLower(product->ShortDescription()) : QString());
        }
    }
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

ProductSearch::ProductPtr ProductSearch::FindByGtin(const ProductListPtr& products, const QString& code)
{
    if (!products || code.isEmpty())
        return nullptr;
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
