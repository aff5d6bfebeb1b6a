#pragma once
// The settings screen: the database connection string, the print and data
// service addresses, the cache age, the tax rate and the route switch
// (database or data web service). A box stores its setting each time it
// loses focus and pushes the value at once into whatever uses it, so a change
// needs no restart. The page also tests the connection and the two addresses,
// clears the local caches and fetches the product list afresh, and shows the
// till's name and version.
//
// The password of the connection string is never shown: the box shows the
// string with every password value replaced by PasswordMask, and a mask
// written back stands for the password of the string the box was showing.
// A tax rate or cache age that does not read, or lies outside its range (a
// code scanned into the box), is not stored; the page says so
// under the box.
//
// SettingsPage.cpp: layout, properties and their write-back, the switch.
// SettingsPage.Handlers.cpp: the tests, clearing the cache, the version line.

#include "platform/Page.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <QtGlobal>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ZOLT::Platform {
class ToggleSwitch;
}

namespace ZOLT::Win10::Views {

class SettingsPage : public Platform::Page
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit SettingsPage(QWidget* parent = nullptr);
    ~SettingsPage() override;

    // What the page shows when "DataUrl" or "PrintUrl" is absent.
    static inline const QString DataApiPlaceholder = QStringLiteral("http://localhost:5000/shop/api/");
    static inline const QString PrintApiPlaceholder = QStringLiteral("http://localhost:5001/print");
    // Stands for the password in the connection-string box.
    static inline const QString PasswordMask = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");

    // ---- Bindable properties; PropertyChanged names the one that changed ----
    // The page's copy of the connection string. Read while it is empty, it is
    // first derived from the string in use, without the pieces that name a
    // password.
    QString DBConn();
    // Each setter: the page's value (notifying a change), the setting, then
    // the process-wide value that uses it.
    void SetDBConn(const QString& value);
    QString PrintApi() const { return _printApi; }
    void SetPrintApi(const QString& value);
    QString DataApi() const { return _dataApi; }
    void SetDataApi(const QString& value);
    // The rate in per cent, in the culture's general number format.
    QString TaxRate() const;
    // Text that is not a number from 0 to 100 is a ZoltError; nothing changes.
    void SetTaxRate(const QString& text);
    qint32 CacheExpiry() const { return _cacheExp; }
    void SetCacheExpiry(qint32 hours);
    // "{display name} - {major}.{minor}.{build}.{revision}", set on navigation.
    QString VersionDescription;

    static QString GetVersionDescription();

    // The connection string as the box shows it: passwords masked.
    static QString MaskPasswords(const QString& connectionString);
    // Box text back to a connection string: a masked password stands for
    // the last password of shown, but only while the text names the same
    // server (host, instance, port): the password is never handed to
    // another server. Nothing when it would be. Dots changed in part (a key
    // pressed among them) are a ZoltError: they are no password.
    static std::optional<QString> UnmaskPasswords(const QString& boxText, const QString& shown);

    // ---- Elements, in layout order ----
    QWidget* ContentArea;
    QLineEdit* txtSqlCnn;
    QPushButton* btnTestCnn;
    QLineEdit* txtPrintApi;
    QPushButton* btnTestPrint;
    QLineEdit* txtDataApi;
    QPushButton* btnTestData;
    QLineEdit* txtCache;
    QPushButton* btnClearCache;
    QLineEdit* txtTaxRate;
    Platform::ToggleSwitch* tgApi;
    QLabel* txtVersion;
    QPushButton* btnWhatsNew;

    // The note under a box (or the switch): why its value was not taken.
    QLabel* NoteOf(const QWidget* element) const;

    // ---- Handlers ----
    void TestVerifyCnn_Click();
    void TestUrl();
    void TestDataUrl();
    void BtnClearCache();
    void OnWhatsnew();
    void SwitchApi();

signals:
    void PropertyChanged(const QString& propertyName);

protected:
    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    template<class T> bool Set(T& storage, const T& value, const QString& propertyName);
    void OnPropertyChanged(const QString& propertyName);
    // Fills the element of a property from it (all six for an empty name).
    void Refresh(const QString& propertyName);
    // A box's text back into its property, as when it loses focus.
    void WriteBack(QLineEdit* box);
    void ShowNote(const QWidget* element, const QString& text);
    // A setting stored by a setter. A store that cannot be written does not
    // stop the setter: the value applies now, and the note says it will not
    // last (TakeUnsavedNote).
    void Store(const QString& key, const QVariant& value);
    QString TakeUnsavedNote();
    void TestAddress(QLineEdit* box, const QString& formatMessage, const QString& title);
    // The switch's boxes follow its state without storing anything.
    void FollowSwitch();

    QString _dbConn;
    QString _printApi;
    QString _dataApi;
    double _taxRate = 13;
    qint32 _cacheExp = 24;
    bool m_filled = false;
    QString m_unsaved;
    QList<QPair<const QWidget*, QLabel*>> m_notes;
};

}  // namespace ZOLT::Win10::Views
