// The main window's left dock panel, LDockPanel: the dock widget that holds
// the file browser, docked at the window's left edge or floating beside it.
//
// Qt's dock area stands for the panel as a dock site: it takes the browser
// only at the left edge (the allowed area), shows where it would dock while
// the user drags it over that edge, and docks or floats it when the user
// drops it or double-clicks its title bar. The panel's handlers keep the
// choice and the width in the stored settings: LSplitter.Tag is 1 while the
// browser docks, LDockPanel.Tag the docked width the user chose by moving
// the separator.
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>

#include "app/AppControls.h"
#include "app/PFMainUnit.h"
#include "platform/gui/QtHost.h"

namespace qv {

namespace {

constexpr int kDefaultDockWidth = 180;

// The panel's events as its handlers see them: a width change while docked
// and the mouse button down is the user moving the separator.
class TDockPanelEvents : public QObject {
 public:
  TDockPanelEvents(TFitForm& Form, QDockWidget& Dock) : QObject(&Dock), form_(Form), dock_(Dock) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == &dock_ && e->type() == QEvent::Resize && !dock_.isFloating() &&
        dock_.isVisible() && (QGuiApplication::mouseButtons() & Qt::LeftButton))
      GuardHostCall("LSplitterMoved", [&] { form_.LSplitterMoved(); });
    return QObject::eventFilter(watched, e);
  }

 private:
  TFitForm& form_;
  QDockWidget& dock_;
};

}  // namespace

void TFitForm::BuildDockPanel() {
  auto* dock = new QDockWidget(this);
  dock->setObjectName("LDockPanel");
  dock->setAllowedAreas(Qt::LeftDockWidgetArea);
  dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                    QDockWidget::DockWidgetFloatable);
  addDockWidget(Qt::LeftDockWidgetArea, dock);
  dock->hide();
  NameNativeWindow(dock);
  dock->installEventFilter(new TDockPanelEvents(*this, *dock));
  connect(dock, &QDockWidget::topLevelChanged, this, [this](bool floating) {
    if (floating)
      GuardHostCall("LDockPanelUnDock", [&] { LDockPanelUnDock(); });
    else
      GuardHostCall("LDockPanelDockDrop", [&] { LDockPanelDockDrop(); });
  });
  dockPanel_ = dock;
}

bool TFitForm::DockFlag() const { return ComponentTag(Component("LSplitter")) == 1; }

int TFitForm::DockWidth() const {
  const int width = ComponentTag(dockPanel_);
  return width > 0 ? width : kDefaultDockWidth;
}

std::string TFitForm::BrowserFolder() const { return ComponentCaption(dockPanel_); }

void TFitForm::SetBrowserFolder(const std::string& Folder) {
  SetComponentCaption(dockPanel_, Folder);
}

void TFitForm::LDockPanelDockDrop() {
  // Docked at the stored width (the default one before the user chose one).
  resizeDocks({dockPanel_}, {DockWidth()}, Qt::Horizontal);
  SetComponentTag(Component("LSplitter"), 1);
}

void TFitForm::LDockPanelUnDock() { SetComponentTag(Component("LSplitter"), 0); }

void TFitForm::LSplitterMoved() { SetComponentTag(dockPanel_, dockPanel_->width()); }

}  // namespace qv
