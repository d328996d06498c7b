/*
 * Runs the five transfer operations as coroutines and answers each caller through its AsyncReply.
 * Uploads build an ObjectStoreConfig from the request and the endpoint setting, then go to the
 * ContentTransfers of the NetworkServices that attachWorker creates on the worker thread.
 * Downloads check the link and pick a name, download into the download folder, then hand the path
 * to a placement function that runs on the GUI thread, as does reading the clipboard. Checks made
 * before a coroutine starts throw Failure out of the operation itself, while errors inside a
 * coroutine are reported through the reply.
 */
#include "transfers/transfer_hub.h"

#include "desktop/desktop_actions.h"
#include "desktop/gui_thread.h"
#include "storage_net/network_services.h"

#include <QFileInfo>

namespace tandril::core {

namespace {

// Runs an operation's coroutine to its end and answers its caller exactly once.
template <typename Result>
QCoro::Task<> replyWhenDone(QCoro::Task<Result> task, AsyncReply<Result> reply)
{
    try {
        // A Failure carries text meant for the user and becomes fail, and any other std::exception
        // becomes panic.
        const Result result = co_await std::move(task);
        reply.succeed(result);
    } catch (const Failure &failure) {
        reply.fail(failure.text());
    } catch (const std::exception &e) {
        reply.panic(QString::fromUtf8(e.what()));
    }
}

void requireGui()
{
    // This is checked before any network work, so an operation that needs the clipboard or the
    // desktop fails at once.
    if (!hostGuiApplication())
        throw Failure(QStringLiteral("The system clipboard is not available: the host has no graphical application"));
}

QUrl parseLink(const QString &link)
{
    // StrictMode rejects malformed links rather than repairing them, and only http and https pass.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http")))
        throw Failure(QStringLiteral("Not a download link: only http and https links can be fetched"));
    return url;
}

QString nameOr(const QString &name, const QUrl &url, const QString &fallback)
{
    if (!name.isEmpty())
        return name;
    return url.fileName().isEmpty() ? fallback : url.fileName();
}

} // namespace

TransferHub::TransferHub(std::function<QString()> endpoint,
                         UploadStarting starting,
                         ItemRecorder record,
                         PlacementNote note)
    : m_endpoint(std::move(endpoint)), m_starting(std::move(starting)), m_record(std::move(record)),
      m_note(std::move(note))
{}

TransferHub::~TransferHub() = default;

void TransferHub::attachWorker(QObject *workerContext)
{
    m_context = workerContext;
    // This is queued on the worker context so that NetworkServices is made on that thread. Until
    // this job runs, m_network is null and network() throws.
    QMetaObject::invokeMethod(
        workerContext,
        [this, workerContext] {
            m_network = new NetworkServices(workerContext, m_registry);
            m_network->content().setUploadStarting(m_starting);
        },
        Qt::QueuedConnection);
}

NetworkServices &TransferHub::network()
{
    // m_network is a QPointer, so this also throws once the NetworkServices object has been
    // deleted.
    if (!m_network)
        throw Failure(QStringLiteral("The core's network side is not running"));
    return *m_network;
}

ObjectStoreConfig
TransferHub::config(QString region, QString accessKeyId, QString secretAccessKey, QString bucket) const
{
    // The endpoint setting is read again for each operation, so a changed setting applies to the
    // next transfer.
    ObjectStoreConfig config{m_endpoint(), region, bucket, accessKeyId, secretAccessKey};
    config.validate();
    return config;
}

void TransferHub::uploadBinary(ops::uploadBinaryClipboardItem::Args args, AsyncReply<QString> reply)
{
    const ObjectStoreConfig target = config(args.region, args.accessKeyId, args.secretAccessKey, args.bucket);
    // The returned task is not kept; replyWhenDone answers the reply from inside the coroutine
    // when the upload ends.
    replyWhenDone(network().content().uploadBytes(
                      args.content, args.contentType, args.fileExtension, args.originDeviceId, target, m_record),
                  reply);
}

void TransferHub::uploadFiles(ops::uploadClipboardFiles::Args args, AsyncReply<QList<QString>> reply)
{
    // The GUI is needed even though the bytes come from disk, because the list of files is read
    // from the clipboard.
    requireGui();
    const ObjectStoreConfig target = config(args.region, args.accessKeyId, args.secretAccessKey, args.bucket);
    replyWhenDone(uploadClipboardFiles(args.originDeviceId, target), reply);
}

QCoro::Task<QList<QString>> TransferHub::uploadClipboardFiles(QString originDeviceId, ObjectStoreConfig target)
{
    // Awaitables are named locals: g++ 12 destroys a temporary awaited object twice when it throws.
    GuiThreadCall<QStringList> readClipboard(m_context, filesOnClipboard);
    const QStringList paths = co_await readClipboard;
    QList<QString> itemIds;
    for (const QString &path : paths) {
        // Folders and other non-files on the clipboard are not uploaded.
        if (!QFileInfo(path).isFile())
            continue;
        // Files are uploaded one after another. A failure ends the loop and fails the whole
        // operation, and the ids of the items already recorded are not returned.
        const QString itemId = co_await network().content().uploadFile(path, originDeviceId, target, m_record);
        itemIds.append(itemId);
    }
    co_return itemIds;
}

void TransferHub::copyImage(ops::copyImageToClipboardFromUrl::Args args, AsyncReply<wire::Nothing> reply)
{
    requireGui();
    const QUrl url = parseLink(args.url);
    // An image always takes its name from the link or "image", because the empty name passed here
    // makes nameOr fall through.
    replyWhenDone(downloadThenPlace(url, nameOr({}, url, QStringLiteral("image")), placeImageOnClipboard), reply);
}

void TransferHub::copyFile(ops::copyFileToClipboardFromUrl::Args args, AsyncReply<wire::Nothing> reply)
{
    requireGui();
    const QUrl url = parseLink(args.url);
    replyWhenDone(downloadThenPlace(url, nameOr(args.fileName, url, QStringLiteral("file")), placeFileOnClipboard),
                  reply);
}

void TransferHub::openFile(ops::openFileFromUrl::Args args, AsyncReply<wire::Nothing> reply)
{
    requireGui();
    const QUrl url = parseLink(args.url);
    replyWhenDone(
        downloadThenPlace(url, nameOr(args.fileName, url, QStringLiteral("file")), openWithDefaultApplication), reply);
}

QCoro::Task<wire::Nothing> TransferHub::downloadThenPlace(QUrl url, QString name, Placement place)
{
    const QString path = co_await network().content().download(url, name);
    // The placement function and the path are captured by value because the lambda runs on the GUI
    // thread. The note hook is passed along so that the placed content can be noted before it is
    // placed.
    GuiThreadCall<bool> placing(m_context, [place, path, note = m_note] { return place(path, note); });
    co_await placing;
    co_return wire::Nothing{};
}

} // namespace tandril::core
