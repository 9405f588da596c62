// The program entry: the splash while the main window is built, then the
// main window until it closes.
//
//   quorvane [FILE]
//
// FILE ending in ".mff" is opened as the model; one ending in ".ssf" in the
// data sheet window; without FILE a new model is started.
#include <QApplication>
#include <QThread>
#include <memory>
#include <string>
#include <vector>

#include "app/FlashUnit.h"
#include "app/PFMainUnit.h"
#include "app/ProgramWindows.h"
#include "chart/VuzIduro.h"
#include "editor/qt/QtCodeCompletionProposal.h"
#include "platform/core/Signals.h"
#include "platform/core/SysUtils.h"
#include "platform/core/UserLocale.h"
#include "platform/gui/QtServices.h"
#include "support/qt/QtPropInsp.h"

int main(int argc, char** argv) {
  qv::IgnoreFileSizeSignal();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quorvane");
  // Dates and names from the user's locale; numbers in the one form.
  qv::TakeUserLocale();
  qv::InstallQtServices();
  qv::InstallSupportQt();
  qv::RegisterChartClasses();
  // The model editor's completion lists open in windows of their own.
  qv::InstallQtCompletionWindows();

  std::vector<std::string> args;
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) args.push_back(arguments.at(1).toStdString());

  auto splash = std::make_unique<qv::TFlashForm>(nullptr, true);
  splash->show();
  splash->repaint();
  QApplication::processEvents();
  QThread::msleep(600);

  // The main window, its file browser and every hook between the windows.
  std::unique_ptr<qv::TProgramWindows> windows = qv::CreateProgramWindows(args);
  splash.reset();
  windows->Form->show();
  return QApplication::exec();
}
