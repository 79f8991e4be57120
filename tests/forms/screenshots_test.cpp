// Screenshots of every form in its design state (and the main window's two views with
// sample drawing), saved to the test output folder for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QStyleFactory>
#include <QtTest/QTest>

#include "forms/frmAuto.h"
#include "forms/frmBoot.h"
#include "forms/frmInt.h"
#include "forms/frmMain.h"
#include "forms/frmMessage.h"
#include "forms/frmOptions.h"
#include "forms/frmStartup.h"
#include "forms/frmTour.h"
#include "forms/frmTourMess.h"
#include "forms/pictures.h"
#include "support/fixtures.h"

namespace vexa::test {
namespace {

// The classic look the program runs with: the Windows style, its grey scheme, Arial 8.25.
void classicLook() {
  QApplication::setStyle(QStyleFactory::create("Windows"));
  QApplication::setFont(kit::arial(8.25));
  QPalette p;
  const QColor grey(192, 192, 192), dark(128, 128, 128), white(255, 255, 255), black(0, 0, 0);
  p.setColor(QPalette::Window, grey);
  p.setColor(QPalette::Button, grey);
  p.setColor(QPalette::Base, white);
  p.setColor(QPalette::Text, black);
  p.setColor(QPalette::WindowText, black);
  p.setColor(QPalette::ButtonText, black);
  p.setColor(QPalette::Light, white);
  p.setColor(QPalette::Midlight, grey);
  p.setColor(QPalette::Mid, dark);
  p.setColor(QPalette::Dark, dark);
  p.setColor(QPalette::Shadow, black);
  p.setColor(QPalette::Highlight, QColor(0, 0, 128));
  p.setColor(QPalette::HighlightedText, white);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, dark);
  p.setColor(QPalette::Disabled, QPalette::WindowText, dark);
  p.setColor(QPalette::Disabled, QPalette::Text, dark);
  QApplication::setPalette(p);
}

class Screenshots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { classicLook(); }

  // Shows the form, grabs it and saves it; the picture is the form's client size.
  void shoot(kit::Form& f, const QString& name) {
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QString dir = QString::fromStdString(outputDir()) + "/forms";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QImage shot = f.grab().toImage();
    EXPECT_EQ(shot.size(), f.size());
    EXPECT_TRUE(shot.save(dir + "/" + name + ".png")) << name.toStdString();
    f.hide();
  }
};

// A few rows as the panes draw them, to see the fonts, the bars and the icons together.
void sampleDirectory(forms::frmMain& f) {
  f.SelectIndex->Cls();
  f.Selectbox->PaintPicture(*f.Kalvori, 2, 2);
  f.SelectIndex->Print(4, 2, "C:");
  f.SelectIndex->Print(24, 2, "INI data not available");
  f.Label1->setCaption("C:\\");
  struct Row {
    const char* name;
    const char* date;
    const char* time;
    const char* size;  // empty for a folder
    bool differs;
  };
  const Row rows[] = {{"DOCS", "7/16/97", "10:15p", "", false},
                      {"WINNT", "7/16/97", "10:15p", "", true},
                      {"AUTOEXEC.BAT", "7/14/97", "9:02a", "421", false},
                      {"BOOT.INI", "7/14/97", "9:02a", "268", true},
                      {"NTLDR", "7/11/97", "3:40p", "156496", false}};
  for (kit::PictureBox* pane : {f.Picture1, f.Picture2}) {
    kit::PictureBox* bar = pane == f.Picture1 ? f.Indexbox1 : f.Indexbox2;
    for (int r = 0; r < 5; ++r) {
      const Row& row = rows[r];
      if (row.differs) pane->PaintPicture(*f.NotEqual, 2, 14 * r);
      if (!*row.size) pane->PaintPicture(*f.Directory, 2, 14 * r);
      kit::PictureBox* into = r == 0 ? bar : pane;
      const int dx = r == 0 ? 4 : 24, y = r == 0 ? 0 : 14 * r;
      into->Print(dx, y, row.name);
      into->Print(dx + 88, y, row.date);
      into->Print(dx + 140, y, row.time);
      if (*row.size) into->Print(dx + 196, y, row.size);
    }
  }
  f.Legend1->setCaption(
      "The System capacity equals 500 megaBytes of which 150 megaBytes are occupied. System "
      "storage is 30% utililzed.");
}

void sampleProgress(forms::frmMain& f) {
  for (QWidget* w : std::initializer_list<QWidget*>{f.Label1, f.Legend1, f.Command6, f.Back,
                                                    f.Command7, f.Command8, f.Scroll, f.Picture2,
                                                    f.Picture1, f.Selectbox, f.Filesframe})
    w->hide();
  f.LegendFrame->show();
  f.ProgressFrame->show();
  f.ProgressBox->show();
  f.Imagebox->show();
  f.Imagebox->Cls();
  f.ProgressFrame->setCaption("Backup Status");
  f.Status1->setCaption("Backing up drive C: to the backup drive");
  f.Status2->setCaption("Each Block equals 28 clusters");
  f.Status5->setCaption("31528");
  f.Status6->setCaption("48%");
  f.Status9->setCaption("Estimated time equals 00:02:10");
  f.Status11->setCaption("00:01:03");
  f.Status12->setCaption("Backing up a MSDOS partition");
  for (int i = 0; i < 2322; ++i) {
    const kit::PictureBox& cell = i < 700 ? *f.BackupBMP : i < 1100 ? *f.VerifyBMP : *f.BlankBMP;
    f.Imagebox->PaintPicture(cell, (i % 77) * 8 + 1, (i / 77) * 8 + 1);
  }
  for (int x = 0; x <= 146; ++x) f.ProgressBox->PaintPicture(*f.ProgressBMP, x, 0);
}

TEST_F(Screenshots, MainWindowDirectoryView) {
  forms::frmMain f;
  // The size of the full layout, as the window is first laid out on this system.
  f.setBoundsTw(0, 0, 9615, 6810);
  sampleDirectory(f);
  shoot(f, "frmMain");
}

TEST_F(Screenshots, MainWindowProgressView) {
  forms::frmMain f;
  f.setBoundsTw(0, 0, 9615, 6810);
  sampleProgress(f);
  shoot(f, "frmMain-progress");
}

TEST_F(Screenshots, TourWindows) {
  forms::frmTour tour;
  shoot(tour, "frmTour");
  // A side page's layout with its text, to see the text area's font.
  tour.setBoundsTw(4755, 2115, 4755, 4635);
  kit::setBoundsTw(tour.Picture1, 60, 60, 4515, 3795);
  kit::setTopTw(tour.Command1, 3900);
  kit::setLeftTw(tour.Command1, 3600);
  kit::setTopTw(tour.Command3, 3900);
  tour.Picture1->Cls();
  tour.Picture1->Print(44, 0, "Initial Verify and Backup");
  tour.Picture1->Print(4, 24, "Press the Backup button of the main window.");
  tour.Image1->show();
  kit::setTopTw(tour.Image1, 3960);
  shoot(tour, "frmTour-side");

  forms::frmTourMess mess;
  shoot(mess, "frmTourMess");
  // As a one-line message shows it: the text area 300 twips high, the window 525 more.
  kit::setHeightTw(mess.Picture1, 300);
  mess.setHeightTw(825);
  mess.Picture1->Print(4, 0, "The scheduled backup is now being performed.");
  shoot(mess, "frmTourMess-message");
}

TEST_F(Screenshots, Dialogs) {
  forms::frmMessage message;
  shoot(message, "frmMessage");
  // Sized for two lines of text with the Yes and No buttons, as a question shows it.
  message.Label1->setCaption(
      "The restore will replace the contents of drive C: with the last backup of the partition. "
      "Do you want to go on with the restore?");
  kit::setHeightTw(message.Label1, 2 * 210 + 60);
  kit::setHeightTw(message.Frame1, 2 * 210 + 405);
  for (kit::Button* b : {message.Command1, message.Command2, message.Command3})
    kit::setTopTw(b, 2 * 210 + 450);
  message.Command1->hide();
  message.Command2->show();
  message.Command3->show();
  message.setHeightTw(2 * 210 + 1185);
  shoot(message, "frmMessage-question");
  forms::frmAuto automatic;
  shoot(automatic, "frmAuto");
  forms::frmInt integrity;
  shoot(integrity, "frmInt");
  forms::frmOptions options;
  shoot(options, "frmOptions");
  forms::frmBoot boot;
  shoot(boot, "frmBoot");
  boot.setHeightTw(2250);  // the height its load gives it
  shoot(boot, "frmBoot-loaded");
  forms::frmStartup startup;
  shoot(startup, "frmStartup");
}

// The design pictures side by side, eight times their size, to judge them by eye.
TEST_F(Screenshots, PictureSheet) {
  namespace pics = forms::pictures;
  const std::vector<QImage> small = {
      pics::blankCell(),  pics::verifyCell(), pics::backupCell(),
      pics::restoreCell(), pics::progressSlice(), pics::folderIcon(),
      pics::notEqualIcon(), pics::heart(QColor(255, 255, 255)), pics::heart(),
      pics::backArrow(),  pics::productIcon()};
  const int zoom = 8;
  int width = 8, height = 0;
  for (const QImage& i : small) {
    width += i.width() * zoom + 8;
    height = std::max(height, i.height() * zoom);
  }
  const QImage banner = pics::productBanner();
  QImage sheet(std::max(width, banner.width() * 3 + 16), height + banner.height() * 3 + 24,
               QImage::Format_RGB32);
  sheet.fill(QColor(128, 128, 128));
  QPainter p(&sheet);
  int x = 8;
  for (const QImage& i : small) {
    p.drawImage(QRect(x, 8, i.width() * zoom, i.height() * zoom), i);
    x += i.width() * zoom + 8;
  }
  p.drawImage(QRect(8, height + 16, banner.width() * 3, banner.height() * 3), banner);
  p.end();
  const QString dir = QString::fromStdString(outputDir()) + "/forms";
  ASSERT_TRUE(QDir().mkpath(dir));
  EXPECT_TRUE(sheet.save(dir + "/pictures.png"));
}

}  // namespace
}  // namespace vexa::test
