#include "XServerQueries.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <regex.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv {
namespace desktop {
namespace {

// A window that goes while it is asked about (a pop-up closing between the
// listing of the windows and the look at one of them) is no fault: the
// request fails and the window counts as gone. Xlib's own handler would end
// the test program instead.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Xlib ends the program after this handler in any case: it says why first.
int ConnectionLost(Display*) {
  std::fprintf(stderr, "desktop session: the connection to the X server was lost\n");
  std::_Exit(1);
}

Display* Of(void* D) { return static_cast<Display*>(D); }

std::string Id(Window W) { return std::to_string(static_cast<unsigned long>(W)); }

Window WindowOf(const std::string& Id) {
  return static_cast<Window>(std::strtoul(Id.c_str(), nullptr, 10));
}

// The children of Parent, bottom first; false when it has none or is gone.
bool Children(Display* D, Window Parent, std::vector<Window>& Out) {
  Out.clear();
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(D, Parent, &root, &parent, &children, &count)) return false;
  Out.assign(children, children + count);
  if (children) XFree(children);
  return true;
}

// Whether the text of a window's WM_NAME or WM_CLASS matches: every text
// of the property is tried; a window without the property matches as an
// empty text.
bool NameMatches(Display* D, Window W, const regex_t& Re) {
  XTextProperty property{};
  if (!XGetWMName(D, W, &property) || property.nitems == 0) {
    if (property.value) XFree(property.value);
    return regexec(&Re, "", 0, nullptr, 0) == 0;
  }
  char** list = nullptr;
  int count = 0;
  bool match = false;
  if (Xutf8TextPropertyToTextList(D, &property, &list, &count) >= Success && list) {
    for (int i = 0; i < count && !match; ++i) match = regexec(&Re, list[i], 0, nullptr, 0) == 0;
    XFreeStringList(list);
  }
  XFree(property.value);
  return match;
}

bool ClassMatches(Display* D, Window W, const regex_t& Re) {
  XClassHint hint{};
  if (!XGetClassHint(D, W, &hint)) return regexec(&Re, "", 0, nullptr, 0) == 0;
  const bool match = hint.res_class && regexec(&Re, hint.res_class, 0, nullptr, 0) == 0;
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return match;
}

bool Viewable(Display* D, Window W) {
  XWindowAttributes a{};
  return XGetWindowAttributes(D, W, &a) && a.map_state == IsViewable;
}

// Whether one of the window's types (_NET_WM_WINDOW_TYPE) is a tooltip's.
bool Tooltip(Display* D, Window W) {
  const Atom type = XInternAtom(D, "_NET_WM_WINDOW_TYPE", False);
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(D, W, type, 0, 64, False, XA_ATOM, &actual, &format, &count, &after,
                         &data) != Success)
    return false;
  bool tooltip = false;
  if (actual == XA_ATOM && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !tooltip; ++i) {
      char* name = XGetAtomName(D, atoms[i]);
      tooltip = name && std::strstr(name, "_TOOLTIP");
      if (name) XFree(name);
    }
  }
  if (data) XFree(data);
  return tooltip;
}

struct TSearch {
  Display* D;
  const regex_t* Re;
  bool ByClass;
  int MaxDepth;
  bool OnlyVisible;
  std::vector<std::string>* Found;

  // The children of Parent (at Depth) that match, then the levels below
  // each of them in turn.
  void Level(Window Parent, int Depth) const {
    if (MaxDepth != -1 && Depth > MaxDepth) return;
    std::vector<Window> children;
    if (!Children(D, Parent, children)) return;
    for (Window w : children) {
      if (OnlyVisible && !Viewable(D, w)) continue;
      if (ByClass ? ClassMatches(D, w, *Re) : NameMatches(D, w, *Re)) Found->push_back(Id(w));
    }
    if (MaxDepth == -1 || Depth + 1 <= MaxDepth)
      for (Window w : children) Level(w, Depth + 1);
  }
};

}  // namespace

bool TXServerQueries::Open(const std::string& DisplayName) {
  if (display_) return true;
  XSetErrorHandler(IgnoreError);
  XSetIOErrorHandler(ConnectionLost);
  display_ = XOpenDisplay(DisplayName.c_str());
  return display_ != nullptr;
}

void TXServerQueries::Close() {
  if (display_) XCloseDisplay(Of(display_));
  display_ = nullptr;
}

bool TXServerQueries::Search(const std::string& Pattern, bool ByClass, int MaxDepth,
                             bool OnlyVisible, std::vector<std::string>& Found) {
  Found.clear();
  if (!display_) return false;
  regex_t re;
  if (regcomp(&re, Pattern.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) return false;
  Display* d = Of(display_);
  TSearch{d, &re, ByClass, MaxDepth, OnlyVisible, &Found}.Level(DefaultRootWindow(d), 1);
  regfree(&re);
  return true;
}

bool TXServerQueries::PopUps(std::vector<std::string>& Open) {
  Open.clear();
  if (!display_) return false;
  Display* d = Of(display_);
  std::vector<Window> top;
  if (!Children(d, DefaultRootWindow(d), top)) return false;
  for (Window w : top) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.override_redirect &&
        !Tooltip(d, w))
      Open.push_back(Id(w));
  }
  return true;
}

std::string TXServerQueries::Focus() {
  if (!display_) return {};
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(Of(display_), &focus, &revert);
  return Id(focus);
}

bool TXServerQueries::Geometry(const std::string& W, int& X, int& Y, int& Width, int& Height) {
  if (!display_) return false;
  Display* d = Of(display_);
  XWindowAttributes a{};
  Window child = 0;
  if (!XGetWindowAttributes(d, WindowOf(W), &a) ||
      !XTranslateCoordinates(d, WindowOf(W), DefaultRootWindow(d), 0, 0, &X, &Y, &child))
    return false;
  Width = a.width;
  Height = a.height;
  return true;
}

bool TXServerQueries::Pointer(int& X, int& Y) {
  if (!display_) return false;
  Display* d = Of(display_);
  Window root = 0, child = 0;
  int winX = 0, winY = 0;
  unsigned int mask = 0;
  return XQueryPointer(d, DefaultRootWindow(d), &root, &child, &X, &Y, &winX, &winY, &mask);
}

bool TXServerQueries::StandsAbove(const std::string& Upper, const std::string& Lower) {
  if (!display_) return false;
  Display* d = Of(display_);
  std::vector<Window> top;
  if (!Children(d, DefaultRootWindow(d), top)) return false;
  // Bottom first: the upper window comes later.
  int upper = -1, lower = -1;
  for (int i = 0; i < int(top.size()); ++i) {
    if (top[std::size_t(i)] == WindowOf(Upper)) upper = i;
    if (top[std::size_t(i)] == WindowOf(Lower)) lower = i;
  }
  return upper >= 0 && lower >= 0 && upper > lower;
}

bool TXServerQueries::AskToClose(const std::string& Target) {
  if (!display_) return false;
  Display* d = Of(display_);
  const Window w = WindowOf(Target);
  const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  Atom* protocols = nullptr;
  int count = 0;
  bool takes = false;
  if (XGetWMProtocols(d, w, &protocols, &count)) {
    for (int i = 0; i < count && !takes; ++i) takes = protocols[i] == deleteWindow;
    XFree(protocols);
  }
  if (!takes) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(deleteWindow);
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, w, False, NoEventMask, &e) != 0;
  XSync(d, False);
  return sent;
}

}  // namespace desktop
}  // namespace qv
