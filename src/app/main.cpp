#include <QApplication>

// Placeholder: start-up lands with the shell.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}
