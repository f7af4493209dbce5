#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

// Turns the caller's list model (one row per item: a text "key" role and one
// role per column) into the table the item table's views show: column c
// holds role cellRoles[c] of the row; a footer adds one row after the items,
// and trailing rows as many empty rows after those (room at the table's end).
// The source's rows are never copied: every value is read on demand.
// A cell whose role the source does not have is empty, and printed once per
// role name.
class ItemTableModel : public QAbstractTableModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QAbstractItemModel *sourceModel READ sourceModel WRITE setSourceModel NOTIFY sourceModelChanged FINAL)
    // The source role of each column; an empty name is a column without a value.
    Q_PROPERTY(QStringList cellRoles READ cellRoles WRITE setCellRoles NOTIFY cellRolesChanged FINAL)
    Q_PROPERTY(bool footer READ footer WRITE setFooter NOTIFY footerChanged FINAL)
    // Empty rows after the items and the footer (their footer role is true).
    Q_PROPERTY(int trailingRows READ trailingRows WRITE setTrailingRows NOTIFY trailingRowsChanged FINAL)
    // Rows of items (the footer not counted).
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged FINAL)
    // Grows on every change of the table's rows or of their content:
    // bindings over valueAt() and roleValueAt() read it to follow changes
    // that leave a row's index as it was (a track's tags saved, a re-sort).
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged FINAL)

public:
    enum Roles { ValueRole = Qt::UserRole + 1, KeyRole, ItemRole, FooterRole };

    explicit ItemTableModel(QObject *parent = nullptr);

    QAbstractItemModel *sourceModel() const { return m_source; }
    void setSourceModel(QAbstractItemModel *model);
    const QStringList &cellRoles() const { return m_cellRoles; }
    void setCellRoles(const QStringList &roles);
    bool footer() const { return m_footer; }
    void setFooter(bool footer);
    int trailingRows() const { return m_trailingRows; }
    void setTrailingRows(int rows);
    int itemCount() const;
    int revision() const { return m_revision; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The key of an item ("" for the footer or a row outside the items).
    Q_INVOKABLE QString keyAt(int row) const;
    // The row of the item with this key (hint first: where it was last
    // seen), -1 when no item has it.
    Q_INVOKABLE int rowOfKey(const QString &key, int hint = -1) const;
    // The value of column of an item (empty outside the table).
    Q_INVOKABLE QVariant valueAt(int row, int column) const;
    // The value of a source role of an item (empty when there is no such role or row).
    Q_INVOKABLE QVariant roleValueAt(int row, const QString &role) const;

signals:
    void sourceModelChanged();
    void cellRolesChanged();
    void footerChanged();
    void trailingRowsChanged();
    void itemCountChanged();
    void revisionChanged();

private:
    void resolveRoles();
    void connectSource();
    void reset(const std::function<void()> &change);

    QPointer<QAbstractItemModel> m_source;
    QStringList m_cellRoles;
    QList<int> m_roleIds; // -1: no such role in the source
    int m_keyRole = -1;
    bool m_footer = false;
    int m_trailingRows = 0;
    int m_revision = 0;
    mutable QSet<QString> m_reported;
    QList<QMetaObject::Connection> m_connections;
};
