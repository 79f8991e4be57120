#include "kit/desktop_hints.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <QWidget>
#include <xcb/xcb.h>

#include "kit/form.h"

namespace vexa::kit {

DesktopHints HintsFor(const DecorationDesign& d) {
  using namespace mwm;
  DesktopHints h;
  h.motifFlags = kFlagFunctions | kFlagDecorations;
  if (d.border == BorderStyle::None) {
    // No frame at all; the window can still be moved by the program.
    h.motifFunctions = kFuncMove;
    h.motifDecorations = 0;
  } else {
    const bool sizable = d.border == BorderStyle::Sizable;
    h.motifFunctions = kFuncMove;
    h.motifDecorations = kDecorBorder | kDecorTitle;
    if (sizable || d.maximized) h.motifFunctions |= kFuncResize;
    if (sizable) {
      h.motifDecorations |= kDecorResizeH;
    }
    if (d.controlBox) {
      h.motifFunctions |= kFuncClose;
      h.motifDecorations |= kDecorMenu;
      if (d.minButton) {
        h.motifFunctions |= kFuncMinimize;
        h.motifDecorations |= kDecorMinimize;
      }
      // A fixed dialog border has no maximise button, whatever the design's flag says.
      if (d.maxButton && d.border != BorderStyle::FixedDialog) {
        h.motifFunctions |= kFuncMaximize;
        h.motifDecorations |= kDecorMaximize;
      }
    }
  }
  // Several window managers (openbox among them) keep the minimise, maximise and close
  // buttons whatever the Motif functions say, and decide them by the window's type: a
  // "splash" window gets no buttons and cannot be closed by the window manager, a "toolbar"
  // window keeps only its close button. The normal type follows as the fallback for window
  // managers that know neither.
  const bool noMinMax = !d.minButton && !(d.maxButton && d.border != BorderStyle::FixedDialog);
  if (d.border != BorderStyle::None && !d.controlBox)
    h.windowTypes = {"_NET_WM_WINDOW_TYPE_SPLASH", "_NET_WM_WINDOW_TYPE_NORMAL"};
  else if (d.border != BorderStyle::None && noMinMax)
    h.windowTypes = {"_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_NORMAL"};
  if (!d.showInTaskbar) h.extraStates = {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
  return h;
}

namespace {

xcb_connection_t* connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(r);
  return a;
}

}  // namespace

void ApplyDesktopHints(QWidget* window, const DesktopHints& h) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  const xcb_window_t w = xcb_window_t(window->winId());

  const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
  const uint32_t motifData[5] = {h.motifFlags, h.motifFunctions, h.motifDecorations, 0, 0};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motif, motif, 32, 5, motifData);

  if (!h.windowTypes.empty()) {
    std::vector<xcb_atom_t> types;
    for (const auto& t : h.windowTypes) types.push_back(atom(c, t));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                        32, uint32_t(types.size()), types.data());
  }

  // Added to what the window already holds: Qt writes its own states (above, modal) when it
  // maps the window and keeps those it finds.
  const xcb_atom_t stateAtom = atom(c, "_NET_WM_STATE");
  std::vector<xcb_atom_t> states;
  if (xcb_get_property_reply_t* r = xcb_get_property_reply(
          c, xcb_get_property(c, 0, w, stateAtom, XCB_ATOM_ATOM, 0, 64), nullptr)) {
    if (r->format == 32 && r->type == XCB_ATOM_ATOM) {
      const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
      states.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
  }
  for (const auto& s : h.extraStates) {
    const xcb_atom_t a = atom(c, s);
    if (std::find(states.begin(), states.end(), a) == states.end()) states.push_back(a);
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, stateAtom, XCB_ATOM_ATOM, 32,
                      uint32_t(states.size()), states.data());

  xcb_flush(c);
}

void SetWindowOwner(QWidget* window, QWidget* owner) {
  xcb_connection_t* c = connection();
  if (!c || !window || !owner || owner == window || !owner->testAttribute(Qt::WA_WState_Created))
    return;
  const xcb_window_t o = xcb_window_t(owner->winId());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                      XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &o);
  xcb_flush(c);
}

bool WindowManagerRuns() {
  xcb_connection_t* c = connection();
  if (!c) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return false;
  bool found = false;
  if (xcb_get_property_reply_t* r = xcb_get_property_reply(
          c,
          xcb_get_property(c, 0, screen->root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW,
                           0, 1),
          nullptr)) {
    found = r->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(r) == 4;
    free(r);
  }
  return found;
}

}  // namespace vexa::kit
