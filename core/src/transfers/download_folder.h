#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace tandril::core {

// Where downloaded content lands: the application's own cache folder ("<cache>/downloads"). Every download gets a
// fresh folder of its own, so a file keeps the name it was given (made safe) and never replaces another file.
class DownloadFolder
{
public:
    explicit DownloadFolder(QString root = defaultRoot());
    static QString defaultRoot();
    const QString &root() const { return m_root; }

    // One download in progress: written to a partial file, moved to its name when complete.
    class Placement
    {
    public:
        QFile &file() { return *m_partial; }
        const QString &finalPath() const { return m_finalPath; }
        // Closes and renames the partial file to its final name; throws Failure when that fails.
        QString commit();
        // Removes what was written (also done when a placement is dropped uncommitted).
        ~Placement();

    private:
        friend class DownloadFolder;
        Placement() = default;
        QString m_folder;
        QString m_finalPath;
        std::unique_ptr<QFile> m_partial;
        bool m_committed = false;
    };

    // Prepares a file for content that came with the given name; throws Failure when the folder cannot be made.
    std::unique_ptr<Placement> place(const QString &name);

private:
    QString m_root;
};

} // namespace tandril::core
