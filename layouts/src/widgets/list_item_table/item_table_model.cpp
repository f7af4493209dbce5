/*
 * Presents a list model as a table: each source row is a row, each name in m_cellRoles a column,
 * and an optional footer row and then the trailing rows follow the items. Because the items come
 * first, a row number means the same item here and in the source, and source signals pass on
 * without shifting. Role names are turned into ids by resolveRoles() whenever the source or the
 * names change, and valueAt() reads through those ids.
 */
#include "layouts/src/widgets/list_item_table/item_table_model.h"

#include <algorithm>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcItemTable, "sonarell.layouts.itemtable")

ItemTableModel::ItemTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // Listens to the model's own signals, so changes passed on from the source and changes made
    // here both count. Being connected first, it raises m_revision before slots connected later
    // run.
    const auto touch = [this] {
        ++m_revision;
        emit revisionChanged();
    };
    connect(this, &QAbstractItemModel::modelReset, this, touch);
    connect(this, &QAbstractItemModel::rowsInserted, this, touch);
    connect(this, &QAbstractItemModel::rowsRemoved, this, touch);
    connect(this, &QAbstractItemModel::rowsMoved, this, touch);
    connect(this, &QAbstractItemModel::layoutChanged, this, touch);
    connect(this, &QAbstractItemModel::dataChanged, this, touch);
}

// The change must run between the begin and end calls and must not begin another change itself.
// The count is compared and announced only after the reset, when listeners may read the model
// again.
void ItemTableModel::reset(const std::function<void()> &change)
{
    const int before = itemCount();
    beginResetModel();
    change();
    endResetModel();
    if (itemCount() != before)
        emit itemCountChanged();
}

void ItemTableModel::setSourceModel(QAbstractItemModel *model)
{
    if (m_source == model)
        return;
    reset([&] {
        // The old source is cut off before m_source changes, so it can no longer start a change
        // here. Roles are then resolved from the new source before its signals are connected.
        for (const auto &c : std::as_const(m_connections))
            disconnect(c);
        m_connections.clear();
        m_source = model;
        resolveRoles();
        connectSource();
    });
    emit sourceModelChanged();
}

void ItemTableModel::setCellRoles(const QStringList &roles)
{
    if (m_cellRoles == roles)
        return;
    reset([&] {
        m_cellRoles = roles;
        resolveRoles();
    });
    emit cellRolesChanged();
}

void ItemTableModel::setFooter(bool footer)
{
    if (m_footer == footer)
        return;
    // The footer comes right after the items and before the trailing rows: with 5 items it is row
    // 5. m_footer may change only between the begin and end calls, since rowCount() depends on it.
    const int row = itemCount();
    if (footer) {
        beginInsertRows({}, row, row);
        m_footer = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, row, row);
        m_footer = false;
        endRemoveRows();
    }
    emit footerChanged();
}

void ItemTableModel::setTrailingRows(int rows)
{
    rows = std::max(0, rows);
    if (m_trailingRows == rows)
        return;
    // Rows are added and removed at the far end. With 5 items and a footer, first is 6: going from
    // 1 to 3 trailing rows inserts rows 7 to 8, and going back removes the same two.
    const int first = itemCount() + (m_footer ? 1 : 0);
    if (rows > m_trailingRows) {
        beginInsertRows({}, first + m_trailingRows, first + rows - 1);
        m_trailingRows = rows;
        endInsertRows();
    } else {
        beginRemoveRows({}, first + rows, first + m_trailingRows - 1);
        m_trailingRows = rows;
        endRemoveRows();
    }
    emit trailingRowsChanged();
}

int ItemTableModel::itemCount() const
{
    return m_source ? m_source->rowCount() : 0;
}

void ItemTableModel::resolveRoles()
{
    m_roleIds.clear();
    m_keyRole = -1;
    if (!m_source) {
        // m_roleIds has one id for each name in m_cellRoles, at the same position, even without a
        // source; -1 marks a column with no role.
        m_roleIds.fill(-1, m_cellRoles.size());
        return;
    }
    const auto names = m_source->roleNames();
    // QHash::key() searches by value, here from the role's name to its id.
    m_keyRole = names.key(QByteArrayLiteral("key"), -1);
    for (const QString &name : std::as_const(m_cellRoles))
        m_roleIds.append(name.isEmpty() ? -1 : names.key(name.toUtf8(), -1));
}

void ItemTableModel::connectSource()
{
    if (!m_source)
        return;
    QAbstractItemModel *s = m_source;
    // Each change of the source is passed on as a pair, begin before it and end after it, so both
    // halves must apply the same test. Rows below a parent are ignored in both. Moves and layout
    // changes come out as full resets.
    m_connections << connect(s, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); })
                  << connect(s, &QAbstractItemModel::modelReset, this, [this] {
                         // A reset may bring other role names, so the ids are looked up again
                         // before views read the cells.
                         resolveRoles();
                         endResetModel();
                         emit itemCountChanged();
                     })
                  << connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this,
                             [this](const QModelIndex &parent, int first, int last) {
                                 if (!parent.isValid())
                                     beginInsertRows({}, first, last);
                             })
                  << connect(s, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
                         if (!parent.isValid()) {
                             endInsertRows();
                             emit itemCountChanged();
                         }
                     })
                  << connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                             [this](const QModelIndex &parent, int first, int last) {
                                 if (!parent.isValid())
                                     beginRemoveRows({}, first, last);
                             })
                  << connect(s, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent) {
                         if (!parent.isValid()) {
                             endRemoveRows();
                             emit itemCountChanged();
                         }
                     })
                  << connect(s, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { beginResetModel(); })
                  << connect(s, &QAbstractItemModel::rowsMoved, this, [this] { endResetModel(); })
                  << connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); })
                  << connect(s, &QAbstractItemModel::layoutChanged, this, [this] { endResetModel(); })
                  << connect(s, &QAbstractItemModel::dataChanged, this,
                             [this](const QModelIndex &from, const QModelIndex &to) {
                                 // Every cell of a row is read from the source's column 0, so a
                                 // change there may touch any column and the full width is
                                 // reported. Without columns there is no last index to name.
                                 if (columnCount() > 0 && from.isValid() && to.isValid())
                                     emit dataChanged(index(from.row(), 0), index(to.row(), columnCount() - 1));
                             })
                  << connect(s, &QObject::destroyed, this, [this] {
                         reset([this] {
                             // The handles are only forgotten, as the connections end with the
                             // source.
                             m_connections.clear();
                             resolveRoles();
                         });
                     });
}

int ItemTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return itemCount() + (m_footer ? 1 : 0) + m_trailingRows;
}

int ItemTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cellRoles.size());
}

QVariant ItemTableModel::valueAt(int row, int column) const
{
    // Footer and trailing rows lie past itemCount() and so have no value here.
    if (!m_source || row < 0 || row >= itemCount() || column < 0 || column >= m_roleIds.size())
        return {};
    const int role = m_roleIds.at(column);
    if (role < 0) {
        const QString &name = m_cellRoles.at(column);
        // Views read cells again and again, so a missing role is reported once per name. An empty
        // name marks a column meant to have no role and is not reported.
        if (!name.isEmpty() && !m_reported.contains(name)) {
            m_reported.insert(name);
            qCWarning(lcItemTable) << "The item model has no role" << name << "- its cells are empty";
        }
        return {};
    }
    return m_source->data(m_source->index(row, 0), role);
}

QVariant ItemTableModel::roleValueAt(int row, const QString &role) const
{
    if (!m_source || row < 0 || row >= itemCount() || role.isEmpty())
        return {};
    // The role need not be one of the columns, so it is looked up by name on each call.
    const int id = m_source->roleNames().key(role.toUtf8(), -1);
    return id < 0 ? QVariant() : m_source->data(m_source->index(row, 0), id);
}

QString ItemTableModel::keyAt(int row) const
{
    if (!m_source || m_keyRole < 0 || row < 0 || row >= itemCount())
        return {};
    return m_source->data(m_source->index(row, 0), m_keyRole).toString();
}

int ItemTableModel::rowOfKey(const QString &key, int hint) const
{
    // keyAt() returns an empty string when there is no key, so an empty key would match such rows.
    if (!m_source || m_keyRole < 0 || key.isEmpty())
        return -1;
    const int count = itemCount();
    // The hint, such as the key's last known row, spares the search from the top. It also decides
    // between duplicates: for keys a, b, c, b, looking for b with hint 3 gives 3, and with hint 0
    // gives 1.
    if (hint >= 0 && hint < count && keyAt(hint) == key)
        return hint;
    for (int row = 0; row < count; ++row) {
        if (keyAt(row) == key)
            return row;
    }
    return -1;
}

QVariant ItemTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case ValueRole:
        return valueAt(index.row(), index.column());
    case KeyRole:
        return keyAt(index.row());
    case ItemRole:
        return index.row();
    case FooterRole:
        // True for each row after the items, trailing rows included: with 5 items, from row 5 on.
        return index.row() >= itemCount();
    default:
        return {};
    }
}

QHash<int, QByteArray> ItemTableModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"}, {ValueRole, "value"}, {KeyRole, "key"}, {ItemRole, "item"}, {FooterRole, "footer"}};
}
