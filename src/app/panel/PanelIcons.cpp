/*
 * Serves the panel's SVG icons from the compiled-in `panel` resource, under
 * `:/icons/<symbol>.svg`. Each public call first makes sure the resource is registered, then lists
 * the files, loads one icon or sets one on a button.
 */
#include "app/panel/PanelIcons.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>

// Outside any namespace, as the macro requires.
static void initPanelResource()
{
    Q_INIT_RESOURCE(panel);
}

namespace PanelIcons {

namespace {

QString path(const QString &symbol)
{
    return QStringLiteral(":/icons/") + symbol + QStringLiteral(".svg");
}

void ensureResource()
{
    // The lambda runs once, on first use; C++ makes the initialisation of a function-local static
    // run once even across threads.
    static const bool done = [] {
        initPanelResource();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

QStringList symbols()
{
    ensureResource();
    QStringList out;
    const QStringList files = QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")});
    // `chopped(4)` drops the ".svg" suffix, so "pin.fill.svg" lists as "pin.fill".
    for (const QString &file : files)
        out.append(file.chopped(4));
    return out;
}

QIcon icon(const QString &symbol)
{
    ensureResource();
    const QString file = path(symbol);
    // `QIcon` built from a missing file would not be null, so the file is checked first to keep an
    // unknown symbol null.
    if (!QFile::exists(file)) return QIcon();
    return QIcon(file);
}

void apply(QAbstractButton *button, const QString &symbol)
{
    button->setIcon(icon(symbol));
    // The name is stored under `symbolProperty`, even when the icon came back null.
    button->setProperty(symbolProperty, symbol);
}

} // namespace PanelIcons
