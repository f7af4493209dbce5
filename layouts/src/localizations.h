#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

// The texts the layout toolkit shows of its own, the QML singleton
// `AdaptiveLayoutsLocalizations`. English until the application fills it from
// its string table; every text notifies on its own, so a view follows a new
// text even when the language code stays the same.
class AdaptiveLayoutsLocalizations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged FINAL)
    Q_PROPERTY(QString back READ back NOTIFY backChanged FINAL)
    Q_PROPERTY(QString files READ files NOTIFY filesChanged FINAL)
    Q_PROPERTY(QString folders READ folders NOTIFY foldersChanged FINAL)
    Q_PROPERTY(QString grid READ grid NOTIFY gridChanged FINAL)
    Q_PROPERTY(QString hideHiddenFiles READ hideHiddenFiles NOTIFY hideHiddenFilesChanged FINAL)
    Q_PROPERTY(QString list READ list NOTIFY listChanged FINAL)
    Q_PROPERTY(QString more READ more NOTIFY moreChanged FINAL)
    Q_PROPERTY(QString select READ select NOTIFY selectChanged FINAL)
    Q_PROPERTY(QString showHiddenFiles READ showHiddenFiles NOTIFY showHiddenFilesChanged FINAL)
    Q_PROPERTY(QString unselect READ unselect NOTIFY unselectChanged FINAL)

public:
    // One set of texts with its language code.
    struct Texts
    {
        QString locale;
        QString back;
        QString files;
        QString folders;
        QString grid;
        QString hideHiddenFiles;
        QString list;
        QString more;
        QString select;
        QString showHiddenFiles;
        QString unselect;

        bool operator==(const Texts &) const = default;
    };

    // "en_US" with the built-in English texts.
    static Texts enUS();

    static AdaptiveLayoutsLocalizations &instance();
    static AdaptiveLayoutsLocalizations *create(QQmlEngine *, QJSEngine *);

    const Texts &texts() const { return m_texts; }
    // Replaces every text; each one that differs notifies.
    void setTexts(const Texts &texts);

    QString locale() const { return m_texts.locale; }
    QString back() const { return m_texts.back; }
    QString files() const { return m_texts.files; }
    QString folders() const { return m_texts.folders; }
    QString grid() const { return m_texts.grid; }
    QString hideHiddenFiles() const { return m_texts.hideHiddenFiles; }
    QString list() const { return m_texts.list; }
    QString more() const { return m_texts.more; }
    QString select() const { return m_texts.select; }
    QString showHiddenFiles() const { return m_texts.showHiddenFiles; }
    QString unselect() const { return m_texts.unselect; }

signals:
    void localeChanged();
    void backChanged();
    void filesChanged();
    void foldersChanged();
    void gridChanged();
    void hideHiddenFilesChanged();
    void listChanged();
    void moreChanged();
    void selectChanged();
    void showHiddenFilesChanged();
    void unselectChanged();

private:
    AdaptiveLayoutsLocalizations();

    Texts m_texts;
};
