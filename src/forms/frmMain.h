// The main window: the product's console with its top bar, selection row, path line, the
// two directory panes and, during an operation, the progress map and status frames.
#pragma once

#include "kit/kit.h"

namespace vexa::forms {

class frmMain : public kit::Form {
  Q_OBJECT
 public:
  explicit frmMain(QWidget* parent = nullptr);

  // The window is maximized when first shown. The form keeps its design place and size;
  // whoever shows it applies this state.
  static constexpr kit::WindowState kDesignWindowState = kit::WindowState::Maximized;

  // Top bar.
  kit::Frame* Frame1;
  kit::Timer* Timer1;
  kit::PictureBox* Picture3;
  kit::TextBox* Date;
  kit::TextBox* Time;
  kit::Image* Image1;
  kit::Button* Command1;
  kit::Button* Command2;
  kit::Button* Command4;
  kit::Button* Command3;

  // Selection row.
  kit::Frame* Filesframe;
  kit::Image* Image2;
  kit::PictureBox* Selectbox;
  kit::VScrollBar* Selectscroll;
  kit::PictureBox* SelectIndex;
  kit::Button* Command6;
  kit::PictureBox* Back;
  kit::Button* Command7;
  kit::Button* Command8;

  // Path line and directory panes.
  kit::Label* Label1;
  kit::PictureBox* Picture1;
  kit::PictureBox* Indexbox1;
  kit::PictureBox* Picture2;
  kit::PictureBox* Indexbox2;
  kit::VScrollBar* Scroll;

  // Pictures held hidden in Picture1 for painting elsewhere.
  kit::PictureBox* BlankBMP;
  kit::PictureBox* VerifyBMP;
  kit::PictureBox* BackupBMP;
  kit::PictureBox* RestoreBMP;
  kit::PictureBox* ProgressBMP;
  kit::PictureBox* Directory;
  kit::PictureBox* NotEqual;
  kit::PictureBox* Kalvori;

  // Progress view.
  kit::Frame* LegendFrame;
  kit::Label* Status9;
  kit::Label* Status10;
  kit::Label* Status11;
  kit::Label* Status12;
  kit::Frame* ProgressFrame;
  kit::Label* Status1;
  kit::Label* Status2;
  kit::Label* Status3;
  kit::Label* Status4;
  kit::Label* Status5;
  kit::Label* Status6;
  kit::PictureBox* Imagebox;
  kit::PictureBox* ProgressBox;

  // Capacity line.
  kit::Label* Legend1;

  // Menus and their entries.
  kit::MenuEntry* CONFIGURE_MENU;
  kit::MenuEntry* CONFIGURE_DRIVES;
  kit::MenuEntry* CONFIGURE_ALIAS;
  kit::MenuEntry* CONFIGURE_OPTIONS;
  kit::MenuEntry* CONFIGURE_BOOTDISK;
  kit::MenuEntry* SYSTEM_MENU;
  kit::MenuEntry* SYSTEM_DRIVES;
  kit::MenuEntry* SYSTEM_ERRORLOG;
  kit::MenuEntry* SYSTEM_RELOCATIONLOG;
  kit::MenuEntry* SYSTEM_FILESLOG;
  kit::MenuEntry* LOGICAL_MENU;
  kit::MenuEntry* LOGICAL_DRIVES;
  kit::MenuEntry* LOGICAL_BACKUP;
  kit::MenuEntry* SELECT_MENU;
  kit::MenuEntry* AUTOMATIC_MENU;
  kit::MenuEntry* AUTOMATIC_SELECT;
  kit::MenuEntry* AUTOMATIC_ENABLE;
  kit::MenuEntry* AUTOMATIC_FILES;
  kit::MenuEntry* INTEGRITY_MENU;
  kit::MenuEntry* HELP_MENU;
  kit::MenuEntry* HELP_CONTENTS;
  kit::MenuEntry* HELP_ABOUTVEXACOPY;
};

}  // namespace vexa::forms
