// The Qt 5 Widgets display backend: every window of the headless model is
// mirrored by a widget with the template's geometry (dialog units turned
// into pixels with the dialog font's base units). Widgets live on one GUI
// thread of their own; what a person does there goes back to the model as
// input, and the model's next snapshot is what the widget shows.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <thread>

#include "backend.h"

namespace k72::ui::detail {
namespace {

// Turns model snapshots into live Qt widgets, and turns what a person does on them into posted
// input. QtBackend takes calls from other threads and forwards them through Qt's event queue to
// the GUI thread, where a Mirror keeps one entry per window: its widget and the last snapshot
// applied. A snapshot makes or finds the widget, sizes it, then fills it with signals blocked;
// handlers wired at creation post input carrying the window's handle. A parent's snapshot has to
// arrive before those of its children, which are dropped otherwise. At process exit the GUI thread
// is parked, and later calls return without doing anything.
QString qs(const std::u16string& s) { return QString::fromUtf16(reinterpret_cast<const ushort*>(s.data()), int(s.size())); }

// Both sides count UTF-16 units, so a surrogate pair stays two units. The result is a copy and
// does not depend on the QString's life.
std::u16string u16(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }

// "&Name" shows as "Name" on a label (a label's mnemonic needs a buddy);
// "&&" is one ampersand.
QString without_mnemonic(const QString& s) {
  QString out;
  for (int i = 0; i < s.size(); ++i) {
    // "Save && E&xit" becomes "Save & Exit": the first ampersand of a pair is dropped and the
    // character after it kept unexamined. An ampersand at the very end has no successor and stays.
    if (s[i] == '&' && i + 1 < s.size()) {
      ++i;
      out += s[i];
      continue;
    }
    out += s[i];
  }
  return out;
}

// What a and b hold depends on the type: an item or tab index for Select, a cursor position for
// Text, row and state for Check, +1 or -1 for Spin, the slider position for Slide.
void post(HWND hwnd, Input::Type type, int a = 0, int b = 0, QString text = {}) {
  Input in{type, a, b, u16(text)};
  post_input(hwnd, std::move(in));
}

// A top-level dialog: closing and Enter/Escape are the model's business.
class DialogWidget : public QWidget {
 public:
  explicit DialogWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd(h) {}
  HWND hwnd;

 protected:
  void closeEvent(QCloseEvent* e) override {
    // Ignoring the event keeps the widget open. It goes away when the model answers with a hidden
    // snapshot or destroys the window.
    e->ignore();
    post(hwnd, Input::Close);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Key events the focused child leaves unhandled travel up to here. Escape and Enter are
    // consumed once posted; other keys get Qt's default treatment.
    if (e->key() == Qt::Key_Escape) post(hwnd, Input::Key, VK_ESCAPE);
    else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) post(hwnd, Input::Key, VK_RETURN);
    else QWidget::keyPressEvent(e);
  }
};

// Two arrow buttons stacked, as the spin control draws itself.
class SpinWidget : public QWidget {
 public:
  SpinWidget(HWND h, bool horizontal, QWidget* parent) : QWidget(parent) {
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
    down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
      // With auto-repeat a held button keeps emitting clicked, so each repeat posts one more step.
      // Without focus the buttons leave the keyboard with the control that has it.
      b->setAutoRepeat(true);
      b->setFocusPolicy(Qt::NoFocus);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QBoxLayout* l = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // The increasing arrow is on the right when horizontal and on top when vertical, so the order
    // of adding is reversed between the two.
    if (horizontal) {
      l->addWidget(down);
      l->addWidget(up);
    } else {
      l->addWidget(up);
      l->addWidget(down);
    }
    QObject::connect(up, &QToolButton::clicked, [h] { post(h, Input::Spin, 1); });
    QObject::connect(down, &QToolButton::clicked, [h] { post(h, Input::Spin, -1); });
  }
};

// The page tabs over a raised panel the pages sit on.
class TabWidget : public QWidget {
 public:
  TabWidget(HWND h, QWidget* parent) : QWidget(parent), bar(new QTabBar(this)), panel(new QFrame(this)) {
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    bar->setDrawBase(false);
    bar->setExpanding(false);
    // The index is -1 when the click hits no tab. This signal reports clicks alone, so setting the
    // current tab from a snapshot does not come back as input.
    QObject::connect(bar, &QTabBar::tabBarClicked, [h](int i) {
      if (i >= 0) post(h, Input::Select, i);
    });
  }
  // The bar is 2 pixels taller than the header and raised, so it covers the panel's top edge: with
  // a header of 28 it ends at 30 while the panel starts at 28. It reads the widget's own size, so
  // the geometry must be set first.
  void place(int header) {
    bar->setGeometry(0, 0, width(), header + 2);
    panel->setGeometry(0, header, width(), height() - header);
    bar->raise();
  }
  QTabBar* bar;
  QFrame* panel;
};

// Deleting a dialog also deletes its child widgets. QPointer turns null then, so a child's entry
// may outlast its widget without dangling. The snapshot is kept to compare item lists and to climb
// from a control to its dialog.
struct Entry {
  QPointer<QWidget> widget;
  Snapshot snap;
};

// Created, used and destroyed on the GUI thread, which is why entries_ needs no lock. Other
// threads reach it through calls queued by QtBackend.
class Mirror : public QObject {
 public:
  ~Mirror() override {
    // Windows still open when the process ends go with the GUI thread.
    for (auto& [h, e] : entries_)
      if (e.widget && !e.widget->parentWidget()) delete e.widget.data();
  }
  void apply(const Snapshot& s);
  void remove(HWND hwnd);
  bool shoot(HWND hwnd, const QString& path);
  bool click(HWND hwnd);

 private:
  QWidget* make(const Snapshot& s, QWidget* parent);
  void fill(QWidget* w, const Snapshot& s, const Snapshot* old);
  void place(QWidget* w, const Snapshot& s);
  QFont font_for(const Snapshot& dialog) const;
  const Snapshot* dialog_of(const Snapshot& s) const;
  void base_units(const Snapshot& dialog, int& bx, int& by) const;

  std::map<HWND, Entry> entries_;
};

QFont Mirror::font_for(const Snapshot& d) const {
  // The dialog font by its role: a sans-serif face, CJK for Japanese copies.
  bool ja = (d.lang & 0x3ff) == 0x11;
  QFont f(ja ? "Noto Sans CJK JP" : "DejaVu Sans");
  f.setStyleHint(QFont::SansSerif);
  // Points become pixels at 96 per inch, rounded to nearest: 8 points give 10.67, so 11 pixels; 9
  // points give 12.
  f.setPixelSize(int(d.point * 96.0 / 72.0 + 0.5));
  return f;
}

// The result points at the argument or into entries_, so it must not be kept past a change of
// either. It is null when the climb ends at a control whose parent has no entry.
const Snapshot* Mirror::dialog_of(const Snapshot& s) const {
  const Snapshot* cur = &s;
  // A control's dialog; a page dialog's metrics are those of its sheet.
  while (cur) {
    if (cur->kind == Kind::Dialog && !cur->parent) return cur;
    auto it = entries_.find(cur->parent);
    // A page whose sheet is not recorded falls back on its own metrics.
    if (it == entries_.end()) return cur->kind == Kind::Dialog ? cur : nullptr;
    cur = &it->second.snap;
  }
  return nullptr;
}

void Mirror::base_units(const Snapshot& d, int& bx, int& by) const {
  QFontMetrics fm(font_for(d));
  int w = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The average width of the 52 letters, rounded to nearest in integers: a width of 338 gives 338
  // / 26 = 13, and (13 + 1) / 2 = 7 for an average of 6.5.
  bx = (w / 26 + 1) / 2;
  by = fm.height();
}

// Builds the bare widget and wires its signals; text, state and geometry come later from fill and
// place. Handlers capture the handle by value, so they need no snapshot. A widget with a parent is
// owned by it; a top-level one is deleted by remove or by the Mirror's destructor.
QWidget* Mirror::make(const Snapshot& s, QWidget* parent) {
  HWND h = s.hwnd;
  switch (s.kind) {
    case Kind::Dialog: {
      auto* d = new DialogWidget(h, parent);
      d->setAutoFillBackground(true);
      // Set on top-level dialogs only, since Qt::Dialog would turn a child page into a window of
      // its own.
      if (!parent) d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
      return d;
    }
    case Kind::Static:
    case Kind::Icon:
      return new QLabel(parent);
    case Kind::GroupBox:
      return new QGroupBox(parent);
    case Kind::Button: {
      auto* b = new QPushButton(parent);
      QObject::connect(b, &QPushButton::clicked, [h] { post(h, Input::Click); });
      return b;
    }
    case Kind::CheckBox: {
      auto* b = new QCheckBox(parent);
      QObject::connect(b, &QCheckBox::clicked, [h] { post(h, Input::Click); });
      return b;
    }
    case Kind::RadioButton: {
      auto* b = new QRadioButton(parent);
      b->setAutoExclusive(false);  // the model keeps the group
      QObject::connect(b, &QRadioButton::clicked, [h] { post(h, Input::Click); });
      return b;
    }
    case Kind::Edit: {
      auto* e = new QLineEdit(parent);
      // textEdited fires for typing but not for setText, so text coming from the model is not
      // posted back.
      QObject::connect(e, &QLineEdit::textEdited, [h, e](const QString& t) { post(h, Input::Text, e->cursorPosition(), 0, t); });
      return e;
    }
    case Kind::ComboBox: {
      auto* c = new QComboBox(parent);
      // The low two bits select the combo type. Of these types just CBS_DROPDOWN gets a line edit;
      // for the others lineEdit() is null, hence the check below.
      c->setEditable((s.style & 3) == CBS_DROPDOWN);
      QObject::connect(c, QOverload<int>::of(&QComboBox::activated), [h](int i) { post(h, Input::Select, i); });
      if (c->lineEdit())
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited,
                         [h, c](const QString& t) { post(h, Input::Text, c->lineEdit()->cursorPosition(), 0, t); });
      return c;
    }
    case Kind::ListBox: {
      auto* l = new QListWidget(parent);
      QObject::connect(l, &QListWidget::itemClicked, [h, l](QListWidgetItem* it) { post(h, Input::Select, l->row(it)); });
      return l;
    }
    case Kind::ListView: {
      auto* t = new QTreeWidget(parent);
      t->setRootIsDecorated(false);
      t->setUniformRowHeights(true);
      t->setAllColumnsShowFocus(true);
      t->header()->setStretchLastSection(false);
      t->header()->setSectionsClickable(false);
      QObject::connect(t, &QTreeWidget::itemClicked, [h, t](QTreeWidgetItem* it, int) {
        post(h, Input::Select, t->indexOfTopLevelItem(it));
      });
      // This signal also fires when a program changes an item, so fill must block signals while it
      // rebuilds the rows. The check box sits in column 0; changes in other columns are not
      // checks.
      QObject::connect(t, &QTreeWidget::itemChanged, [h, t](QTreeWidgetItem* it, int col) {
        if (col == 0) post(h, Input::Check, t->indexOfTopLevelItem(it), it->checkState(0) == Qt::Checked);
      });
      return t;
    }
    case Kind::Trackbar: {
      auto* sl = new QSlider((s.style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
      sl->setTickPosition((s.style & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
      QObject::connect(sl, &QSlider::sliderMoved, [h](int v) { post(h, Input::Slide, v); });
      // Covers steps made without dragging, such as arrow and page keys. At this moment
      // sliderPosition already has the new place while value does not. SliderMove is skipped
      // because sliderMoved reports a drag.
      QObject::connect(sl, &QSlider::actionTriggered, [h, sl](int action) {
        if (action != QAbstractSlider::SliderMove) post(h, Input::Slide, sl->sliderPosition());
      });
      return sl;
    }
    case Kind::UpDown:
      return new SpinWidget(h, (s.style & UDS_HORZ) != 0, parent);
    case Kind::Progress: {
      auto* p = new QProgressBar(parent);
      p->setTextVisible(false);
      return p;
    }
    case Kind::Tab:
      return new TabWidget(h, parent);
  }
  return new QWidget(parent);
}

// Horizontal units are quarters of the base width, vertical ones eighths of the base height, both
// truncated: with base units 7 and 16, x = 50 gives 350 / 4 = 87 and a height of 14 gives 28.
// Without a dialog to measure by, the geometry stays as it was.
void Mirror::place(QWidget* w, const Snapshot& s) {
  const Snapshot* d = dialog_of(s);
  if (!d) return;
  int bx = 0, by = 0;
  base_units(*d, bx, by);
  auto px = [&](int du) { return du * bx / 4; };
  auto py = [&](int du) { return du * by / 8; };
  int width = px(s.cx), height = py(s.cy);
  // A combo's template height includes its dropped list, so it is capped at the height Qt wants
  // for the closed box.
  if (s.kind == Kind::ComboBox) height = std::min(height, w->sizeHint().height());  // closed height
  // The position of a top-level dialog is left alone here; apply centres it over its owner when it
  // is shown.
  if (s.kind == Kind::Dialog && !s.parent) {
    w->setFixedSize(width, height);
    return;
  }
  w->setGeometry(px(s.x), py(s.y), width, height);
  // Must follow setGeometry, because the bar and panel are laid out from the widget's new size.
  if (s.kind == Kind::Tab) static_cast<TabWidget*>(w)->place(py(14));
}

// The casts rely on make having chosen the widget class by the same kind, so a window's kind must
// not change while its widget lives. old is null for a new widget, which forces item lists to be
// built.
void Mirror::fill(QWidget* w, const Snapshot& s, const Snapshot* old) {
  // Keeps values set from the model from being posted back to it as input.
  QSignalBlocker block(w);
  QString text = qs(s.text);
  switch (s.kind) {
    case Kind::Dialog:
      if (!s.parent) w->setWindowTitle(text);
      w->setFont(font_for(s));
      break;
    case Kind::Static: {
      auto* l = static_cast<QLabel*>(w);
      l->setText((s.style & SS_NOPREFIX) ? text : without_mnemonic(text));
      DWORD type = s.style & SS_TYPEMASK;
      Qt::Alignment a = type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
      l->setAlignment(a | ((s.style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
      l->setWordWrap(type != SS_LEFTNOWORDWRAP);
      if (s.style & SS_SUNKEN) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
      }
      break;
    }
    case Kind::Icon: {
      auto* l = static_cast<QLabel*>(w);
      // The snapshot's text names the picture; a name that matches none of the three gives the
      // information icon.
      QStyle::StandardPixmap p = s.text == u"error"      ? QStyle::SP_MessageBoxCritical
                                 : s.text == u"question" ? QStyle::SP_MessageBoxQuestion
                                 : s.text == u"warning"  ? QStyle::SP_MessageBoxWarning
                                                         : QStyle::SP_MessageBoxInformation;
      // Uses the size set by place, which therefore has to run before fill. A label with no area
      // gets a 32-pixel icon.
      int side = std::min(w->width(), w->height());
      l->setPixmap(w->style()->standardIcon(p).pixmap(side > 0 ? side : 32));
      l->setAlignment(Qt::AlignCenter);
      break;
    }
    case Kind::GroupBox:
      static_cast<QGroupBox*>(w)->setTitle(without_mnemonic(text));
      break;
    case Kind::Button: {
      auto* b = static_cast<QPushButton*>(w);
      b->setText(text);
      b->setDefault((s.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      b->setAutoDefault(false);
      break;
    }
    case Kind::CheckBox: {
      auto* b = static_cast<QCheckBox*>(w);
      b->setText(text);
      b->setTristate((s.style & BS_TYPEMASK) == BS_3STATE || (s.style & BS_TYPEMASK) == BS_AUTO3STATE);
      b->setCheckState(s.check == BST_CHECKED ? Qt::Checked : s.check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                                           : Qt::Unchecked);
      break;
    }
    case Kind::RadioButton: {
      auto* b = static_cast<QRadioButton*>(w);
      b->setText(text);
      b->setChecked(s.check == BST_CHECKED);
      break;
    }
    case Kind::Edit: {
      auto* e = static_cast<QLineEdit*>(w);
      // setText moves the cursor to the end, so text the model merely echoes while someone is
      // typing is not set again.
      if (e->text() != text) e->setText(text);
      e->setReadOnly(s.style & ES_READONLY);
      e->setEchoMode((s.style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
      DWORD align = s.style & 3;
      e->setAlignment(align == ES_CENTER ? Qt::AlignCenter : align == ES_RIGHT ? Qt::AlignRight | Qt::AlignVCenter
                                                                               : Qt::AlignLeft | Qt::AlignVCenter);
      break;
    }
    case Kind::ComboBox: {
      auto* c = static_cast<QComboBox*>(w);
      // The list is rebuilt only when its items differ, so a change of selection or text alone
      // leaves it in place.
      if (!old || old->items != s.items) {
        c->clear();
        for (const auto& i : s.items) c->addItem(qs(i));
      }
      c->setCurrentIndex(s.sel);
      // Comes after the selection, because choosing an item writes that item's text into the edit
      // and would replace free text.
      if (c->isEditable() && c->currentText() != text) c->setEditText(text);
      break;
    }
    case Kind::ListBox: {
      auto* l = static_cast<QListWidget*>(w);
      if (!old || old->items != s.items) {
        l->clear();
        for (const auto& i : s.items) l->addItem(qs(i));
      }
      l->setCurrentRow(s.sel);
      break;
    }
    case Kind::ListView: {
      auto* t = static_cast<QTreeWidget*>(w);
      QStringList heads;
      for (const auto& c : s.columns) heads << qs(c);
      // At least one column is kept, so rows still show when the model has no headings.
      t->setColumnCount(std::max(1, int(heads.size())));
      t->setHeaderLabels(heads);
      t->setHeaderHidden(s.style & LVS_NOCOLUMNHEADER);
      // A width of zero or less leaves the column at the width Qt gave it.
      for (int c = 0; c < int(s.column_widths.size()); ++c)
        if (s.column_widths[c] > 0) t->setColumnWidth(c, s.column_widths[c]);
      // Unlike the simpler lists, rows are rebuilt with every snapshot. Input handlers name rows
      // by index, so they hold no item pointers that this would invalidate.
      t->clear();
      for (const SnapshotRow& r : s.rows) {
        auto* it = new QTreeWidgetItem(t);
        for (int c = 0; c < int(r.cells.size()); ++c) it->setText(c, qs(r.cells[c]));
        if (s.checkboxes) {
          // Giving column 0 a check state is what makes its box appear, so rows of a list without
          // check boxes get none.
          it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
          it->setCheckState(0, r.checked ? Qt::Checked : Qt::Unchecked);
        }
        it->setSelected(r.selected);
      }
      break;
    }
    case Kind::Trackbar: {
      auto* sl = static_cast<QSlider*>(w);
      // The model's limits may be in either order, while Qt needs the smaller first.
      sl->setRange(std::min(s.lo, s.hi), std::max(s.lo, s.hi));
      sl->setValue(s.pos);
      // A tenth of the range, but at least 1: a range of 0 to 100 gives 10, and 0 to 5 gives 0,
      // raised to 1.
      sl->setTickInterval(std::max(1, (std::max(s.lo, s.hi) - std::min(s.lo, s.hi)) / 10));
      break;
    }
    case Kind::Progress: {
      auto* p = static_cast<QProgressBar*>(w);
      p->setRange(s.lo, std::max(s.lo, s.hi));
      p->setValue(s.pos);
      break;
    }
    case Kind::Tab: {
      auto* t = static_cast<TabWidget*>(w);
      // The blocker above covers the TabWidget itself, not the bar inside it, which emits its own
      // signals.
      QSignalBlocker b2(t->bar);
      if (!old || old->items != s.items) {
        while (t->bar->count()) t->bar->removeTab(0);
        for (const auto& i : s.items) t->bar->addTab(qs(i).replace("&", ""));
      }
      t->bar->setCurrentIndex(s.sel);
      break;
    }
    case Kind::UpDown:
      break;
  }
}

// Creates the widget on the first snapshot and updates it afterwards. An entry whose widget Qt has
// deleted counts as new, so its widget is made again and the entry replaced.
void Mirror::apply(const Snapshot& s) {
  auto it = entries_.find(s.hwnd);
  QWidget* parent = nullptr;
  if (s.parent) {
    auto p = entries_.find(s.parent);
    if (p == entries_.end() || !p->second.widget) return;  // its parent is gone
    parent = p->second.widget;
  }
  Snapshot old;
  bool had = it != entries_.end() && it->second.widget;
  if (!had) {
    Entry e{make(s, parent), s};
    it = entries_.insert_or_assign(s.hwnd, std::move(e)).first;
  } else {
    // Saved before it is overwritten, because fill compares the old item lists with the new ones.
    old = it->second.snap;
    it->second.snap = s;
  }
  QWidget* w = it->second.widget;
  if (s.kind == Kind::Dialog) {
    w->setFont(font_for(*dialog_of(s)));
  }
  place(w, s);
  fill(w, s, had ? &old : nullptr);
  w->setEnabled(s.enabled);
  // Controls and pages simply follow the snapshot. A top-level dialog is touched only when its
  // visibility changes, so later snapshots neither raise it again nor undo a move by the person
  // using it.
  if (s.kind != Kind::Dialog || s.parent) {
    w->setVisible(s.visible);
  } else if (s.visible != w->isVisible()) {
    if (s.visible) {
      if (s.owner)
        if (auto o = entries_.find(s.owner); o != entries_.end() && o->second.widget) {
          QWidget* ow = o->second.widget;
          // Centres over the owner: an owner centred at (500, 400) and a dialog of 300 by 200 give
          // a top-left corner of (350, 300).
          w->move(ow->geometry().center() - QPoint(w->width() / 2, w->height() / 2));
        }
      w->show();
      w->raise();
    } else {
      w->hide();
    }
  }
}

// Deleting a widget takes its child widgets with it. The children's entries stay, with null
// pointers, until their own removal, which then erases the entry and deletes nothing twice.
void Mirror::remove(HWND hwnd) {
  auto it = entries_.find(hwnd);
  if (it == entries_.end()) return;
  if (it->second.widget) delete it->second.widget.data();
  entries_.erase(it);
}

// A top-level window is drawn with a title bar and frame as the desktop
// would; a page or control is drawn alone.
bool Mirror::shoot(HWND hwnd, const QString& path) {
  auto it = entries_.find(hwnd);
  if (it == entries_.end() || !it->second.widget) return false;
  QWidget* w = it->second.widget;
  w->ensurePolished();
  QPixmap body = w->grab();
  if (it->second.snap.parent || it->second.snap.kind != Kind::Dialog) return body.save(path, "PNG");
  QStyle* style = w->style();
  QStyleOptionTitleBar bar;
  bar.initFrom(w);
  bar.text = w->windowTitle();
  bar.titleBarFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
  // Drawn as active whether or not the window has the focus, so pictures do not depend on it.
  bar.titleBarState = Qt::WindowActive;
  bar.state |= QStyle::State_Active;
  bar.subControls = QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarCloseButton;
  bar.palette = w->palette();
  const int border = 4;
  int title_h = style->pixelMetric(QStyle::PM_TitleBarHeight, &bar, w) + 4;
  // With a body of 300 by 200 and a title of 28, the picture is 308 by 232. The body is drawn at
  // (4, 30) and ends at 230, leaving 2 pixels of frame below.
  QPixmap out(body.width() + 2 * border, body.height() + title_h + border);
  out.fill(w->palette().color(QPalette::Window).darker(115));
  QPainter p(&out);
  bar.rect = QRect(border, border / 2, body.width(), title_h);
  bar.fontMetrics = QFontMetrics(w->font());
  p.setFont(w->font());
  style->drawComplexControl(QStyle::CC_TitleBar, &bar, &p, w);
  p.drawPixmap(border, title_h + border / 2, body);
  p.setPen(w->palette().color(QPalette::Shadow));
  // drawRect's outline reaches one pixel past the given width and height, so the rectangle is
  // shrunk to keep the right and bottom edges inside the picture.
  p.drawRect(out.rect().adjusted(0, 0, -1, -1));
  p.end();
  return out.save(path, "PNG");
}

// Works for push buttons, check boxes and radio buttons; other widgets fail the cast. Qt's click()
// emits clicked, so the input takes the same path as a mouse click. True means the widget was
// clicked, not that the model has handled it yet.
bool Mirror::click(HWND hwnd) {
  auto it = entries_.find(hwnd);
  if (it == entries_.end() || !it->second.widget) return false;
  auto* b = qobject_cast<QAbstractButton*>(it->second.widget.data());
  if (!b || !b->isEnabled() || !b->isVisible()) return false;
  b->click();
  return true;
}

class QtBackend;
// atexit takes a plain function, which cannot capture the backend, so the handler reaches it
// through this pointer.
extern QtBackend* g_backend_for_exit;

// Its forwarding methods are meant for threads other than the GUI thread: the blocking ones wait
// for that thread and would deadlock if called on it.
class QtBackend : public Backend {
 public:
  // Qt widgets belong to the thread that created the QApplication, so the application and the
  // Mirror are both built on the new thread. The caller waits until the pointers to them are set.
  bool start() {
    std::promise<bool> ready;
    auto done = ready.get_future();
    thread_ = std::thread([this, &ready] {
      // QApplication keeps references to argc and argv for its whole life, so they are static.
      static int argc = 1;
      static char name[] = "k72";
      static char* argv[] = {name, nullptr};
      QApplication app(argc, argv);
      QApplication::setStyle(QStyleFactory::create("Fusion"));
      // Hiding the last dialog must not end the event loop, since the model may show another
      // later.
      QApplication::setQuitOnLastWindowClosed(false);
      Mirror mirror;
      app_ = &app;
      mirror_ = &mirror;
      QString platform = QGuiApplication::platformName();
      // These two platforms draw without a screen, so screenshots work there but nobody can answer
      // a dialog.
      interactive_ = platform != "offscreen" && platform != "minimal";
      ready.set_value(true);
      app.exec();
      mirror_ = nullptr;
      app_ = nullptr;
    });
    return done.get();
  }
  // At process end the GUI thread is parked for good, after the events
  // queued so far, so that it never runs while the process's static objects
  // (Qt's own among them) go away. The window system cleans up after us.
  // Qt's pixmap cache is such a static object, destroyed on the thread that
  // ends the process; its flush timer belongs to this thread, so the cache
  // is emptied here first, which stops the timer where it was started.
  void park() {
    // The handler may be registered up to three times: at startup, with the first visible
    // top-level window and after the first screenshot. The exchange lets the first run park the
    // thread and makes the others return at once.
    if (parked_.exchange(true) || !app_) return;
    // Shared with the queued call, which never returns, so the promise outlives this function's
    // stack frame.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    QMetaObject::invokeMethod(
        app_,
        [done] {
          QPixmapCache::clear();
          done->set_value();
          // pause() returns after a signal handler has run, hence the loop.
          for (;;) pause();
        },
        Qt::QueuedConnection);
    future.wait();
  }
  // Qt makes some of its static objects on first use (first window, first
  // picture); a handler registered after them runs before they are gone.
  void register_exit_handler() { std::atexit([] { g_backend_for_exit->park(); }); }
  // Does not wait. The snapshot is copied into the queued call because the caller's may be gone
  // when it runs; calls run in the order queued, so a parent sent first is there for its children.
  void update(const Snapshot& s) override {
    Mirror* m = mirror_;
    if (!m || parked_) return;
    QMetaObject::invokeMethod(app_, [m, s] { m->apply(s); }, Qt::QueuedConnection);
    if (s.visible && !s.parent && !shown_.exchange(true)) register_exit_handler();
  }
  // Waits, so that no removal is still queued when the program ends.
  void destroyed(HWND hwnd) override {
    Mirror* m = mirror_;
    if (!m || parked_) return;
    // Runs after the updates queued before it, so an earlier snapshot cannot bring the widget
    // back.
    QMetaObject::invokeMethod(app_, [m, hwnd] { m->remove(hwnd); }, Qt::BlockingQueuedConnection);
  }
  bool screenshot(HWND hwnd, const std::string& path) override {
    Mirror* m = mirror_;
    if (!m) return false;
    if (parked_) return false;
    bool ok = false;
    QString p = QString::fromStdString(path);
    // Capturing by reference works because the caller blocks until the call has run. Updates
    // queued earlier are applied first and so show in the picture.
    QMetaObject::invokeMethod(app_, [&] { ok = m->shoot(hwnd, p); }, Qt::BlockingQueuedConnection);
    if (!shot_.exchange(true)) register_exit_handler();
    return ok;
  }
  bool click(HWND hwnd) override {
    Mirror* m = mirror_;
    if (!m || parked_) return false;
    bool ok = false;
    QMetaObject::invokeMethod(app_, [&] { ok = m->click(hwnd); }, Qt::BlockingQueuedConnection);
    return ok;
  }
  bool interactive() const override { return interactive_; }

 private:
  // Not joined: the backend is never deleted, so the destructor of a still joinable thread, which
  // would end the process, does not run.
  std::thread thread_;
  // This and mirror_ point at locals on the GUI thread's stack, and are null before start and
  // after the event loop returns.
  QApplication* app_ = nullptr;
  Mirror* mirror_ = nullptr;
  bool interactive_ = false;
  std::atomic<bool> parked_{false};
  std::atomic<bool> shown_{false};
  std::atomic<bool> shot_{false};
};

QtBackend* g_backend = nullptr;
QtBackend* g_backend_for_exit = nullptr;

}  // namespace
}  // namespace k72::ui::detail

// Without a display and without QT_QPA_PLATFORM there is nothing to show
// on, and Qt would end the process: the layer stays headless then.
extern "C" __attribute__((visibility("default"))) k72::ui::detail::Backend* k72_ui_qt_backend() {
  using k72::ui::detail::g_backend;
  // Later calls share one backend. A refusal is not remembered, so the environment is examined
  // again on the next call.
  if (g_backend) return g_backend;
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "k72 ui: no display and no QT_QPA_PLATFORM for the Qt backend\n");
    return nullptr;
  }
  auto* b = new k72::ui::detail::QtBackend;  // lives until the process ends
  if (!b->start()) return nullptr;
  g_backend = b;
  // Has to be set before the handler is registered, because the handler uses it without a check.
  k72::ui::detail::g_backend_for_exit = b;
  b->register_exit_handler();
  return b;
}
