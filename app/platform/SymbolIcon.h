#pragma once
// A small vector symbol drawn in the text colour of its widget, so the icons
// look the same on every machine whatever fonts it has.

#include <QWidget>

namespace ZOLT::Platform {

enum class Symbol {
    Back,
    Sale,
    Manufacturers,
    Categories,
    Summary,
    Report,
    Settings,
    Globe,
    Exit,
    FullScreen,
    BackToWindow,
    Keyboard,
};

class SymbolIcon : public QWidget
{
    Q_OBJECT
public:
    explicit SymbolIcon(Symbol symbol, QWidget* parent = nullptr);

    Symbol symbol() const { return m_symbol; }
    // Fixed colours instead of the palette's text colour.
    void SetColors(const QColor& enabled, const QColor& disabled);
    QSize sizeHint() const override { return {26, 26}; }

    // Draws symbol into rect with the given colour; used by buttons too.
    static void Paint(QPainter& painter, const QRectF& rect, Symbol symbol, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbol m_symbol;
    QColor m_enabled;
    QColor m_disabled;
};

}  // namespace ZOLT::Platform
