#include "tour/tour_message.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "forms/frmTourMess.h"
#include "shell/windows.h"

namespace vexa::tour {

namespace {
constexpr int kFirstLineX = 4;
// The design's widths of the text area and of the window (its client area), in twips.
constexpr int kDesignTextWidthTw = 6495;
constexpr int kDesignWindowWidthTw = 6615;
}  // namespace

void ShowTourMessage(shell::Windows& w) {
  forms::frmTourMess& f = w.tourMess.get();
  f.Picture1->Cls();
  auto setHeights = [&f](int textArea) {
    kit::setHeightTw(f.Picture1, textArea);
    f.setHeightTw(textArea + 525);
  };
  switch (w.shell.TourMessageState) {
    case 0: {
      setHeights(540);
      const QString first =
          w.p.MajorVersion == 4
              ? "When the system time equals the time shown on the taskbar, VexaCopy will perform the"
              : "When the system time equals the time shown in the icon, VexaCopy will perform the";
      // The design's text area ends two pixels short of this line's last letter: the area
      // and the window grow by what the line needs. It is measured as drawn and as the font's
      // outlines give it, since renderers hint the letters to different widths.
      QFont outlines = f.Picture1->fontV();
      outlines.setHintingPreference(QFont::PreferNoHinting);
      const int lineWidth = std::max(f.Picture1->TextWidth(first),
                                     int(std::ceil(QFontMetricsF(outlines).horizontalAdvance(first))));
      const int needed = kFirstLineX + lineWidth - kit::px(kDesignTextWidthTw) +
                         2 * f.Picture1->borderWidth();
      const int extra = std::max(0, needed) * kit::kTwipsPerPixel;
      kit::setWidthTw(f.Picture1, kDesignTextWidthTw + extra);
      f.setDesignWidthTw(kDesignWindowWidthTw + extra);
      f.Picture1->Print(kFirstLineX, 0, first);
      f.Picture1->Print(kFirstLineX, 16, "scheduled backup.");
      break;
    }
    case 1:
      setHeights(300);
      f.Picture1->Print(4, 0, "The scheduled backup is now being performed.");
      break;
    case 2:
      setHeights(540);
      f.Picture1->Print(4, 0, "The scheduled backup having been performed, VexaCopy updated the scheduled");
      f.Picture1->Print(4, 16, "backup time, in this case to the next hour. Click on the Close button to resume the tour.");
      break;
    default:
      break;
  }
  f.Refresh();
}

void ConnectTourMessage(shell::Windows& w, forms::frmTourMess& f) {
  auto* form = &f;
  QObject::connect(&f, &kit::Form::Activate, &f, [&w, form] {
    if (w.shell.TourMessageState != 2) return;
    form->setTopTw(w.p.MajorVersion == 4 ? 5460 : 4740);
    form->setCaption("Automatic Backup Demonstration");
    ShowTourMessage(w);
  });
}

}  // namespace vexa::tour
