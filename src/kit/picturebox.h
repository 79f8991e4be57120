// A picture box: a control that keeps its drawing.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QElapsedTimer>
#include <utility>
#include <vector>

namespace vexa::kit {

// What a picture box's drawing is to assistive technology.
enum class BoxRole {
  Graphic,   // a picture, named by its accessible name
  Text,      // text to be read: the printed lines in reading order, a paragraph per block
  List,      // rows of a fixed height; a selection bar child marks the selected row
  Progress,  // a progress bar with a value from 0 to 100
};

// A picture box backed by an image it keeps: what is drawn stays until cleared, and its
// pixels are readable in tests. Coordinates are pixels.
class PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent);
  void setBackColor(QColor c);
  // Without a colour of its own the box uses the system's button face colour.
  QColor backColor() const;
  void setForeColor(QColor c) { fore_ = c; }
  QColor foreColor() const { return fore_; }
  void setFontV(const QFont& f);
  QFont fontV() const { return font_; }
  void setBorder(bool on);  // a fixed single (sunken) border; the drawing area lies inside it
  bool border() const { return border_; }

  // Clears the kept drawing to the back colour.
  void Cls();
  // Prints text with its top left at pixel (x, y), in the box's font and fore colour.
  void Print(int x, int y, const QString& text);
  // The width in pixels that Print gives `text`.
  int TextWidth(const QString& text) const;
  // The text's width as the design measures it: the font's whole-pixel (fully hinted)
  // advances of an unscaled screen. On a scaled screen the advances drawn are the outline's,
  // a few pixels wider over a word; what fits a column at the design's size still fits it.
  int DesignTextWidth(const QString& text) const;
  // Paints src's kept drawing with its top left at pixel (x, y).
  void PaintPicture(const PictureBox& src, int x, int y);
  void PaintImage(const QImage& img, int x, int y);
  // The kept drawing; setPicture replaces it (a design picture).
  const QImage& picture() const;
  void setPicture(const QImage& img);
  // A synchronous repaint (not a return to the event loop).
  void Refresh();
  // The drawing area's size in pixels.
  QSize areaSize() const;
  // Width of the border around the drawing area, in pixels (0 without border).
  int borderWidth() const { return border_ ? 2 : 0; }
  // The lines of text printed since the last Cls, top to bottom (pieces printed on the same
  // row joined by a blank): what assistive technology reads as the box's name (the first
  // line) and description (all of them), since the drawing itself says nothing to it.
  QStringList printedLines() const;

  // Assistive technology. A box tells what changed once per refresh (not once per printed
  // line); a box never refreshed tells it when control is back in the event loop.
  void setBoxRole(BoxRole r);
  BoxRole boxRole() const { return role_; }
  // Text: the printed lines in reading order; lines closer than a blank line's step make one
  // paragraph (joined by a blank), paragraphs are separated by a line break. Lines read apart
  // (a list, an address) are each a paragraph of their own.
  QString readingText() const { return readingLayout().text; }
  void setLinesApart(bool apart);
  // Where each printed piece stands in the reading text and on the drawing.
  struct ReadingPiece {
    int start;     // its first character in the reading text
    QString text;  // as read: without the blanks around it
    int x, y;      // the drawing's pixel where that first character is drawn
  };
  struct ReadingLayout {
    QString text;
    std::vector<ReadingPiece> pieces;
    std::vector<int> lineStarts;  // where each printed row begins in the text
  };
  ReadingLayout readingLayout() const;
  // The printed row that holds `offset`: its first offset and the offset past it (its
  // closing blank or line break included).
  std::pair<int, int> lineAt(int offset) const;
  // The box's pixels of the character at `offset` (its left edge and the row's height; the
  // end of the text is after the last character).
  QRect characterRect(int offset) const;
  // The offset of the character drawn at the box's pixel `p`, -1 where none is.
  int offsetAt(const QPoint& p) const;
  // The caret of a text: an offset in the reading text, at 0 when the text changes. The
  // arrows move it by character and by row, Home and End to the row's ends, and with Ctrl
  // to the text's; it is drawn while the box has the focus. Nothing can be selected.
  int caret() const { return caret_; }
  void setCaret(int offset);
  // List: `rows` rows of `rowHeight` pixels, and the bar whose place shows the selected row.
  void setListRows(int rows, int rowHeight);
  void setSelectionBar(PictureBox* bar);
  PictureBox* selectionBar() const { return bar_; }
  int listRows() const { return rows_; }
  int rowHeight() const { return rowHeight_; }
  // The row's text: what is printed in it, or in the bar when the bar is on it.
  QString rowText(int row) const;
  // What a row's pictures say (a folder, a mark): told with the row, cleared with the drawing.
  void setRowDescription(int row, const QString& text);
  QString rowDescription(int row) const;
  // The next announcement tells the list itself as the focus, not its selected row: a reader
  // says its name, its rows and its description, as when the focus first comes to it.
  void tellListAnew() { listAnew_ = true; }
  // The row the shown bar is on; -1 without a shown bar.
  int selectedRow() const;
  // Progress: the value from 0 to 100. A reader is told it at most once a second (what it is
  // then), and a full bar at once: an operation that moves the bar many times a second sends
  // one change a second, as a reader's user expects of a progress bar.
  void setProgressValue(int v);
  int progressValue() const { return progress_; }
  int toldProgressValue() const { return toldProgress_; }
  static constexpr int kProgressTellMs = 1000;
  // Sends what changed since the last announcement (one event), if anything did.
  void announce();

 signals:
  void MouseMove(int x, int y);
  void MouseDown(int x, int y);
  void Click();
  void DblClick();
  // A key pressed while the box has the focus (Qt key code).
  void KeyDown(int key);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  // The keys that move a text's caret; false for any other.
  bool moveCaret(const QKeyEvent* e);
  // The dotted mark of the keyboard focus (and a text's caret), over the kept drawing.
  void paintFocus(QPainter& p);
  bool showsFocus() const;
  void tellProgress();
  // The height of a printed line, as Print draws it.
  int lineHeight() const;
  void ensureSize();
  // The kept drawing is devicePixelRatio times the drawing area, so that on a high-resolution
  // screen text and pictures are drawn at the screen's resolution and not enlarged.
  qreal ratio() const;
  void textChanged();
  QString announcedText_;  // what assistive technology was last told
  int announcedRow_ = -2;
  bool announcePending_ = false;
  BoxRole role_ = BoxRole::Graphic;
  PictureBox* bar_ = nullptr;
  PictureBox* owner_ = nullptr;  // the list this box is the selection bar of
  int rows_ = 0, rowHeight_ = 14;
  int progress_ = 0;
  int toldProgress_ = 0;
  QElapsedTimer sinceToldProgress_;
  QTimer progressTimer_;
  int caret_ = 0;
  bool linesApart_ = false;
  bool listAnew_ = false;
  std::vector<QString> rowDescriptions_;
  // Marks `area` of the drawing (its own coordinates) for the next refresh.
  void changed(const QRect& area);
  QPoint toArea(const QPointF& widgetPos) const;
  QImage image_;
  QImage design_;  // the design picture, under what is drawn; Cls goes back to it
  QColor back_;  // invalid: the button face colour of the palette
  QColor fore_{Qt::black};
  QFont font_;
  bool border_ = true;
  bool afterDblClick_ = false;
  QRect dirty_;  // drawn since the last Refresh, in the widget's coordinates
  struct Printed {
    int y, x;
    QString text;
  };
  std::vector<Printed> printed_;
};

}  // namespace vexa::kit
