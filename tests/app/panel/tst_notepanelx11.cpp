// The note panel under a real window manager: openbox on a private Xvfb.
#include "app/editor/PlainTextView.h"
#include "app/panel/NotePanel.h"
#include "app/panel/NotePanelController.h"
#include "app/panel/PanelFixture.h"
#include "platform/x11/X11WindowSystem.h"
#include "support/DesktopSession.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_connection_t *conn()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(conn())).data->root;
}

xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        conn(), xcb_intern_atom(conn(), 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The 32-bit values of a window's property; empty when it has none.
QList<quint32> xproperty(xcb_window_t window, const char *name)
{
    QList<quint32> out;
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        conn(), xcb_get_property(conn(), 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
        nullptr);
    if (r && r->format == 32) {
        const auto *v = static_cast<const quint32 *>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            out.append(v[i]);
    }
    std::free(r);
    return out;
}

xcb_window_t activeWindow()
{
    const QList<quint32> v = xproperty(root(), "_NET_ACTIVE_WINDOW");
    return v.isEmpty() ? xcb_window_t(XCB_WINDOW_NONE) : v.first();
}

// Always the panel's current native window.
xcb_window_t idOf(QWidget *w)
{
    return xcb_window_t(w->windowHandle()->winId());
}

bool hasState(QWidget *w, const char *state)
{
    return xproperty(idOf(w), "_NET_WM_STATE").contains(atom(state));
}

quint32 desktopOf(QWidget *w)
{
    const QList<quint32> v = xproperty(idOf(w), "_NET_WM_DESKTOP");
    return v.isEmpty() ? 0 : v.first();
}

constexpr int wait = 10000;

} // namespace

class TestNotePanelX11 : public QObject {
    Q_OBJECT

    X11WindowSystem m_windows;

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(X11WindowSystem::isAvailable());
        QTRY_VERIFY_WITH_TIMEOUT(!xproperty(root(), "_NET_SUPPORTING_WM_CHECK").isEmpty(), wait);
        QVERIFY(!m_windows.isCompositing());
    }

    // From another focused window, toggle() shows and activates the panel
    // with the editor focused; toggling again hides it and writes the
    // pending edit.
    void toggleActivates()
    {
        PanelFixture f(PanelFixture::stackOf({"A"}, 0));
        NotePanelController c(*f.notes, *f.settings, *f.clipboard, *f.themes, m_windows);
        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        other.resize(200, 200);
        other.show();
        other.activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), idOf(&other), wait);
        // Qt asks for the activation of a window it shows once the map is
        // done, which may come after openbox focused the new window: under
        // load that late request took the focus from the panel shown below.
        QTRY_VERIFY_WITH_TIMEOUT(other.windowHandle()->isExposed(), wait);

        c.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), idOf(c.panel()), wait);
        QTRY_VERIFY_WITH_TIMEOUT(c.panel()->isActiveWindow(), wait);
        QTRY_VERIFY_WITH_TIMEOUT(c.textView()->hasFocus(), wait);

        f.notes->updateText(QStringLiteral("A edited"));
        QVERIFY(f.notes->isDirty());
        c.toggle();
        QVERIFY(c.panel()->isHidden());
        QTRY_VERIFY(!f.notes->isDirty());
        QCOMPARE(NoteRepository(f.notesPath()).load(PanelFixture::now).stack().current().text,
                 QStringLiteral("A edited"));

        // Shown but another window active: toggle brings it back, not away.
        c.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), idOf(c.panel()), wait);
        // The same for the panel: its late request took the focus back from
        // the window activated below.
        QTRY_VERIFY_WITH_TIMEOUT(c.panel()->windowHandle()->isExposed(), wait);
        // As a user switching windows: openbox may refuse the request of an
        // application whose last input is older than the panel's activation.
        QVERIFY(TestSupport::xdotool(
            {QStringLiteral("windowactivate"), QString::number(idOf(&other))}));
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), idOf(&other), wait);
        // toggle() asks Qt whether the panel is active, and Qt hears of the
        // focus change after the window manager has announced it.
        QTRY_VERIFY_WITH_TIMEOUT(!c.panel()->isActiveWindow(), wait);
        c.toggle();
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), idOf(c.panel()), wait);
        QVERIFY(c.panel()->isVisible());
    }

    // On every desktop after each map; above others only while pinned, and
    // still on every desktop after the window was remade for that change.
    void desktopAndPin()
    {
        PanelFixture f;
        NotePanelController c(*f.notes, *f.settings, *f.clipboard, *f.themes, m_windows);
        c.show();
        QTRY_COMPARE_WITH_TIMEOUT(desktopOf(c.panel()), 0xFFFFFFFFu, wait);
        c.hide();
        c.show();
        QTRY_COMPARE_WITH_TIMEOUT(desktopOf(c.panel()), 0xFFFFFFFFu, wait);
        QVERIFY(!hasState(c.panel(), "_NET_WM_STATE_ABOVE"));

        f.settings->setPinOnTop(true);
        QTRY_VERIFY_WITH_TIMEOUT(hasState(c.panel(), "_NET_WM_STATE_ABOVE"), wait);
        f.settings->setPinOnTop(false);
        QTRY_VERIFY_WITH_TIMEOUT(!hasState(c.panel(), "_NET_WM_STATE_ABOVE"), wait);
        c.hide();
        c.show();
        QTRY_VERIFY_WITH_TIMEOUT(c.panel()->windowHandle()->isExposed(), wait);
        QTRY_COMPARE_WITH_TIMEOUT(desktopOf(c.panel()), 0xFFFFFFFFu, wait);

        // Without a taskbar entry when asked.
        f.settings->setShowInDock(false);
        QTRY_VERIFY_WITH_TIMEOUT(hasState(c.panel(), "_NET_WM_STATE_SKIP_TASKBAR"), wait);
    }

    // The frame survives a restart over the same settings; garbage under
    // the key centres the panel.
    void frameRestored()
    {
        PanelFixture f;
        QRect frame;
        {
            NotePanelController c(*f.notes, *f.settings, *f.clipboard, *f.themes, m_windows);
            c.show();
            QTRY_VERIFY_WITH_TIMEOUT(c.panel()->windowHandle()->isExposed(), wait);
            c.panel()->setGeometry(100, 120, 480, 360);
            QTRY_COMPARE_WITH_TIMEOUT(c.panel()->geometry(), QRect(100, 120, 480, 360), wait);
            frame = c.panel()->geometry();
            c.hide();
        }
        f.makeServices();
        {
            NotePanelController c(*f.notes, *f.settings, *f.clipboard, *f.themes, m_windows);
            c.show();
            QTRY_COMPARE_WITH_TIMEOUT(c.panel()->geometry(), frame, wait);
            c.hide();
        }
        f.store->setValue(NotePanelController::frameKey, QByteArray("\x01garbage"));
        f.makeServices();
        {
            NotePanelController c(*f.notes, *f.settings, *f.clipboard, *f.themes, m_windows);
            c.show();
            QTRY_VERIFY_WITH_TIMEOUT(c.panel()->windowHandle()->isExposed(), wait);
            QCOMPARE(c.panel()->size(), NotePanel::defaultSize);
            const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
            QTRY_VERIFY_WITH_TIMEOUT(
                (c.panel()->frameGeometry().center() - centre).manhattanLength() <= 30, wait);
        }
    }
};

int main(int argc, char **argv)
{
    return DesktopSession::exec<QApplication, TestNotePanelX11>(argc, argv);
}

#include "tst_notepanelx11.moc"
