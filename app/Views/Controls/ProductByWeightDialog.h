#pragma once
// Asks for the weight of a product sold by weight. Weight stays 0 when the
// cashier cancels; a weight that is no weight a shop sells (not a number, 0
// or less, too large) keeps the dialog open with a message.

#include "models/Decimal.h"
#include "platform/ContentDialog.h"

#include <optional>

class QLineEdit;

namespace ZOLT::Win10::Views::Controls {

class ProductByWeightDialog : public Platform::ContentDialog
{
    Q_OBJECT
public:
    explicit ProductByWeightDialog(QWidget* parent = nullptr);

    Core::Models::Decimal Weight() const { return m_weight; }
    void SetWeight(const Core::Models::Decimal& weight) { m_weight = weight; }

    // Says what is being weighed, e.g. "Apples" and "kg".
    void SetProduct(const QString& name, const QString& unit);

    // A decimal number in the current culture: white space around it, a
    // leading or trailing sign, group separators and a decimal point; no
    // exponent.
    static std::optional<Core::Models::Decimal> ReadWeight(const QString& text);

    QLineEdit* txtWeight;
    class QLabel* lblMessage;

private:
    void ContentDialog_PrimaryButtonClick(Platform::ContentDialog* sender,
                                          Platform::ContentDialogButtonClickEventArgs& args);
    void ContentDialog_SecondaryButtonClick(Platform::ContentDialog* sender,
                                            Platform::ContentDialogButtonClickEventArgs& args);

    class QLabel* m_caption;
    Core::Models::Decimal m_weight;
};

}  // namespace ZOLT::Win10::Views::Controls
