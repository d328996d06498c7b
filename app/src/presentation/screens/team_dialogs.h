#pragma once

#include "infrastructure/api/team_models.h"
#include "presentation/widgets/app_dialog.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace tandril {

class TextField;

// What the create dialog hands back: the trimmed name and the trimmed description, none when blank.
struct NewTeam
{
    QString name;
    std::optional<QString> description;
};

// "Join Team": one invite-code field that upper-cases what is typed and takes at most 8 characters. "Join"
// closes it only with a valid code.
class JoinTeamDialog : public AppDialog
{
    Q_OBJECT
public:
    JoinTeamDialog(QWidget *context, std::shared_ptr<std::optional<QString>> answer);

    TextField *codeField() const { return m_code; }
    // Validates; a valid code is handed back and closes the dialog.
    bool submit();

private:
    TextField *m_code;
    std::shared_ptr<std::optional<QString>> m_answer;
};

// "Create Team": a required name and an optional description. "Create" closes it only with a name.
class CreateTeamDialog : public AppDialog
{
    Q_OBJECT
public:
    CreateTeamDialog(QWidget *context, std::shared_ptr<std::optional<NewTeam>> answer);

    TextField *nameField() const { return m_name; }
    TextField *descriptionField() const { return m_description; }
    bool submit();

private:
    TextField *m_name;
    TextField *m_description;
    std::shared_ptr<std::optional<NewTeam>> m_answer;
};

// Open the dialogs over the context's window; none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> askForInviteCode(QWidget *context);
QCoro::Task<std::optional<NewTeam>> askForNewTeam(QWidget *context);

// The members of a team, or the failure of fetching them, with a "Close" button.
AppDialog *showMembersDialog(QWidget *context,
                             const QString &teamName,
                             const QList<TeamMemberModel> &members,
                             const std::optional<QString> &failure);

// A question with "Cancel" and a confirming button of the given kind; true only for the confirming button.
QCoro::Task<bool> confirmWith(QWidget *context, QString title, QString text, QString confirmLabel, ButtonKind kind);

} // namespace tandril
