// Twips geometry and colours of any control.
//
// Geometry is in twips (15 twips a pixel) and kept exactly as set, so a form or control
// reads back the twips it was given.
#pragma once

#include <QColor>

class QWidget;

namespace vexa::kit {

constexpr int kTwipsPerPixel = 15;
inline int px(int twips) { return twips / kTwipsPerPixel; }

// Twips geometry of any control. The values are stored on the widget so that they read back
// exactly; the widget is placed at the pixel equivalents.
void setBoundsTw(QWidget* w, int left, int top, int width, int height);
void setLeftTw(QWidget* w, int left);
void setTopTw(QWidget* w, int top);
void setWidthTw(QWidget* w, int width);
void setHeightTw(QWidget* w, int height);
int leftTw(const QWidget* w);
int topTw(const QWidget* w);
int widthTw(const QWidget* w);
int heightTw(const QWidget* w);
// Colours of any control: the back colour fills its background, the fore colour is its text.
void setBackColor(QWidget* w, QColor c);
void setForeColor(QWidget* w, QColor c);

// Places w again from its twips (and a value label clear of its caption's text).
void placeTw(QWidget* w);
// Re-places w's children from their twips (after the container's own client origin moved,
// e.g. a picture box's border was switched on or off).
void replaceChildrenTw(QWidget* w);

}  // namespace vexa::kit
