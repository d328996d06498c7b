/*
 * Serves the history operations of CoreService by passing each one's arguments to the history
 * engine and returning its result; handlers with nothing to return answer with an empty
 * wire::Nothing. Only addClipboardItem does work of its own, checking and normalising the content
 * type before building what the engine stores.
 */
#include "service/core_service.h"

#include "history/history_engine.h"

namespace tandril::core {

QString CoreService::handle(ops::addClipboardItem, const ops::addClipboardItem::Args &args)
{
    // Trimming and upper-casing let " text " or "Text" take the TEXT branch below, while the error
    // message quotes the type exactly as the caller sent it.
    const QString type = args.contentType.trimmed().toUpper();
    if (!isTextContentType(type))
        throw Failure(QStringLiteral("addClipboardItem takes text content, not \"%1\"").arg(args.contentType));
    // Plain TEXT goes through textContent; any other text type is built here from the upper-cased
    // type, the UTF-8 bytes and the string itself.
    NewContent content = type == QLatin1String("TEXT") ? textContent(args.content)
                                                       : NewContent{type, args.content.toUtf8(), args.content, {}, {}};
    // Of what add reports, only the new item's id reaches the caller.
    return history().add(content, args.originDeviceId).itemId;
}

QList<records::ClipboardItemDto> CoreService::handle(ops::getClipboardHistory,
                                                     const ops::getClipboardHistory::Args &args)
{
    return history().history(args.limit, args.offset);
}

QList<records::ClipboardItemDto> CoreService::handle(ops::getHistoryByGroups, const ops::getHistoryByGroups::Args &args)
{
    return history().historyByGroups(args.groupIds, args.limit, args.offset);
}

wire::Nothing CoreService::handle(ops::setClipboardItemPinned, const ops::setClipboardItemPinned::Args &args)
{
    history().setPinned(args.itemId, args.deviceId, args.pinned);
    return {};
}

wire::Nothing CoreService::handle(ops::setClipboardItemFavorite, const ops::setClipboardItemFavorite::Args &args)
{
    history().setFavorite(args.itemId, args.deviceId, args.favorite);
    return {};
}

wire::Nothing CoreService::handle(ops::deleteClipboardItem, const ops::deleteClipboardItem::Args &args)
{
    history().remove(args.itemId, args.deviceId);
    return {};
}

wire::Nothing CoreService::handle(ops::deleteClipboardItemPersonal, const ops::deleteClipboardItemPersonal::Args &args)
{
    history().removePersonal(args.itemId, args.deviceId);
    return {};
}

std::uint32_t CoreService::handle(ops::normalizePersonalGroups, const ops::normalizePersonalGroups::Args &)
{
    return history().normalizePersonalGroups();
}

wire::Nothing CoreService::handle(ops::wipeLocalHistory, const ops::wipeLocalHistory::Args &)
{
    history().wipe();
    return {};
}

// getIncomingPlaceholders and getTransferEvents answer from memory (core/src/ws, core/src/transfers).

} // namespace tandril::core
