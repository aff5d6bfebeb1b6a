#pragma once
// The sale screen's product look-ups over the product list in memory:
// the exact GTIN of a scan and the name/description search of typed text.
//
// Both keep derived data (a GTIN index, the lower-cased texts in one buffer
// per field, the active flags) that follows the list they were last asked
// about: a different list object and any change of its membership are noticed
// through the list's change notification, a change of a listed product's
// GTIN, name, description or active flag through the one notification that
// all products share, and the derived data is brought up to date before the
// next answer. Answers are always those of a plain scan of the list in list
// order.
//
// The derived data may be built on another thread for a list that no other
// thread sees yet (start-up builds it beside the cached catalogue) and then
// moved into the search the screen uses.
//
// The derived data can also be built a part at a time (Prepare with a
// deadline), so that the screen builds it between events while the till is
// idle. A part built before a change of the list or of a searched text is
// not used: the build starts again. A look-up that comes while a build is
// under way finishes it first, carrying on from where it stands.

#include "Views/Controls/SearchResultItem.h"
#include "models/ObservableList.h"
#include "models/ZOLT_Product.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace ZOLT::Win10::Views {

class ProductSearch
{
public:
    using Product = Core::Models::ZOLT_Product;
    using ProductPtr = std::shared_ptr<Product>;
    using ProductList = Core::Models::ObservableList<Product>;
    using ProductListPtr = Core::Models::ObservableListPtr<Product>;

    ProductSearch();
    ~ProductSearch();
    ProductSearch(const ProductSearch&) = delete;
    ProductSearch& operator=(const ProductSearch&) = delete;
    // Takes over what other has built and follows, whichever thread built
    // it; other goes on with this one's, and drops it when it goes.
    ProductSearch& operator=(ProductSearch&& other) noexcept;

    // Brings the GTIN map and then the lower-cased texts up to date for
    // products, so that the next scan or search does not pay for them (a new
    // list object costs a pass over all products). Stops between products
    // once deadline has passed; true when everything is up to date.
    bool Prepare(const ProductListPtr& products, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // The first product of the list, in list order, whose Gtin equals code
    // (ordinal, case-sensitive); null when there is none.
    ProductPtr FindByGtin(const ProductListPtr& products, const QString& code);

    // Every product whose Name or ShortDescription, lower-cased in the current
    // culture, contains text lower-cased the same way; only active ones when
    // activeOnly. Longest name first; equal lengths keep list order. A product
    // without a name or description counts as having empty text there.
    Controls::ProductHits FindByText(const ProductListPtr& products, const QString& text, bool activeOnly);

private:
    struct State;
    void Follow(const ProductListPtr& products);
    void Detach();
    // Carry the build on until deadline (or to its end); true when done.
    bool BuildGtins(const ProductList& products, const QDeadlineTimer& deadline);
    bool BuildTexts(const ProductList& products, const QDeadlineTimer& deadline);
    void BuildActive(const ProductList& products);

    std::shared_ptr<State> m_state;
};

}  // namespace ZOLT::Win10::Views
