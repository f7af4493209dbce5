#pragma once

#include "app/ui/media_library/playlists/playlist_menu_providers.h"
#include "app/utils/dialogs/playlist_rows_model.h"
#include "medialibrary/playlists/playlist.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The rows of the playlists tab (PlaylistRowsModel) with what a tap and a
// right click do: open the playlist's page, or its menu.
class PlaylistsModel : public PlaylistRowsModel
{
    Q_OBJECT
    QML_ELEMENT
    // Whether a tapped playlist is being opened.
    Q_PROPERTY(bool opening READ opening NOTIFY openingChanged FINAL)

public:
    explicit PlaylistsModel(QObject *parent = nullptr);
    ~PlaylistsModel() override;

    bool opening() const { return m_opening; }

    // Opens the playlist of that row (its page, with its entries and, under
    // Material 2, its colours). A row whose count has not arrived yet, or a
    // tap while another playlist opens, does nothing. Failures are printed.
    Q_INVOKABLE void open(int row);
    QCoro::Task<> openPlaylist(medialibrary::Playlist playlist);

    // The menu of a row, for the playlist the row shows now:
    // {menu: id, entries: [{value, text, icon}]}; no entries for the
    // built-in playlists.
    Q_INVOKABLE QVariantMap prepareMenu(int row);
    // The value chosen in that menu (null when dismissed). The provider asks
    // its own questions.
    Q_INVOKABLE void choose(int menu, const QVariant &value);
    PlaylistMenuProvider *provider(int menu) const;

signals:
    void openingChanged();
    // A playlist's page was pushed.
    void opened(qint64 id);

private:
    void setOpening(bool value);

    QHash<int, QPointer<PlaylistMenuProvider>> m_menus;
    int m_nextMenu = 1;
    bool m_opening = false;
};
