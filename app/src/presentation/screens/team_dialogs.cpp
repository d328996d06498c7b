/*
 * Builds the modal dialogs of the Sync tab on AppDialog: joining a team, creating one, listing
 * members and a yes/no confirmation. Each ask function creates a shared optional, gives it to the
 * dialog, opens the dialog and awaits result(). submit writes into the optional only after
 * validation passes, so cancelling, dismissing or never entering valid input leaves it empty. The
 * shared_ptr keeps the answer alive for both the coroutine and the dialog, whichever is destroyed
 * first. Validation and normalising come from typedInviteCode, inviteCodeError, teamNameError and
 * descriptionToSend.
 */
#include "presentation/screens/team_dialogs.h"

#include "application/team_screen_view.h"
#include "presentation/screens/team_cards.h"
#include "presentation/theme/typography.h"
#include "presentation/widgets/text_field.h"
#include "presentation/widgets/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tandril {

namespace {

// The minimum width of the input fields and the fixed width of the members body.
constexpr int fieldWidth = 340;

QColor errorColor()
{
    return AppTheme::current().error;
}

QColor onSurface()
{
    return AppTheme::current().onSurface;
}

// A 20 px person icon whose muted colour is read from the theme each time it paints.
class PersonGlyph : public QWidget
{
public:
    explicit PersonGlyph(QWidget *parent) : QWidget(parent) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintIcon(painter, Icon::person, QRectF(rect()), teamScreenMuted());
    }
};

// One row per member: icon, email stretched to fill the width, and role badge at the right. The
// row is parented to the given body, so it goes with the dialog.
QWidget *memberRow(const TeamMemberModel &member, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("memberRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(12);
    layout->addWidget(new PersonGlyph(row));
    auto *email = new TextLine(member.email, appFont(14), onSurface, row);
    email->setObjectName(QStringLiteral("memberEmail"));
    layout->addWidget(email, 1);
    layout->addWidget(new RoleBadge(member.role, row));
    return row;
}

} // namespace

// AppDialog is constructed before the members, so panel() already exists when the field is created
// in the initializer list.
JoinTeamDialog::JoinTeamDialog(QWidget *context, std::shared_ptr<std::optional<QString>> answer)
    : AppDialog(context, QStringLiteral("Join Team")),
      m_code(new TextField(QStringLiteral("Invite code"), TextField::Kind::plain, panel())), m_answer(std::move(answer))
{
    setObjectName(QStringLiteral("JoinTeamDialog"));
    m_code->setMinimumWidth(fieldWidth);
    QLineEdit *edit = m_code->lineEdit();
    edit->setPlaceholderText(QStringLiteral("ABCD1234"));
    // The length limit on the edit caps both typed and pasted input at inviteCodeMaxLength.
    edit->setMaxLength(inviteCodeMaxLength);
    edit->setInputMethodHints(Qt::ImhPreferUppercase);
    // Each change shows in upper case at once, with the caret at the end.
    connect(edit, &QLineEdit::textEdited, this, [edit](const QString &text) {
        const QString upper = typedInviteCode(text);
        // setText does not emit textEdited, so this rewrite does not call the lambda again; the
        // check also leaves the caret alone when nothing changed.
        if (upper != text) {
            edit->setText(upper);
            edit->setCursorPosition(int(upper.size()));
        }
    });
    content()->addWidget(m_code);
    // Cancel closes with rejected and leaves m_answer empty, so the caller gets none.
    addAction(QStringLiteral("Cancel"), ButtonKind::text, [this] { done(rejected); });
    addAction(QStringLiteral("Join"), ButtonKind::accent, [this] { submit(); });
}

// An invalid code puts the error on the field, and relayout makes room for the taller field; the
// dialog stays open and submit returns false. A valid code clears any earlier error and is stored
// trimmed and upper-cased before the dialog closes as accepted. For example, " abcd1234 " that
// passes inviteCodeError is stored as "ABCD1234".
bool JoinTeamDialog::submit()
{
    const QString text = m_code->text();
    if (const auto error = inviteCodeError(text)) {
        m_code->setError(*error);
        relayout();
        return false;
    }
    m_code->setError(QString());
    *m_answer = text.trimmed().toUpper();
    done(accepted);
    return true;
}

CreateTeamDialog::CreateTeamDialog(QWidget *context, std::shared_ptr<std::optional<NewTeam>> answer)
    : AppDialog(context, QStringLiteral("Create Team")),
      m_name(new TextField(QStringLiteral("Team name"), TextField::Kind::plain, panel())),
      m_description(new TextField(QStringLiteral("Description (optional)"), TextField::Kind::plain, panel())),
      m_answer(std::move(answer))
{
    setObjectName(QStringLiteral("CreateTeamDialog"));
    for (TextField *field : {m_name, m_description}) {
        field->setMinimumWidth(fieldWidth);
        content()->addWidget(field);
    }
    m_name->lineEdit()->setPlaceholderText(QStringLiteral("e.g. Design Squad"));
    addAction(QStringLiteral("Cancel"), ButtonKind::text, [this] { done(rejected); });
    addAction(QStringLiteral("Create"), ButtonKind::accent, [this] { submit(); });
}

// Only the name is validated. The description goes through descriptionToSend, which decides when
// it becomes none.
bool CreateTeamDialog::submit()
{
    if (const auto error = teamNameError(m_name->text())) {
        m_name->setError(*error);
        relayout();
        return false;
    }
    m_name->setError(QString());
    *m_answer = NewTeam{.name = m_name->text().trimmed(), .description = descriptionToSend(m_description->text())};
    done(accepted);
    return true;
}

// The answer is read once result() resolves, and it holds a value only if submit stored one before
// done(accepted).
QCoro::Task<std::optional<QString>> askForInviteCode(QWidget *context)
{
    auto answer = std::make_shared<std::optional<QString>>();
    auto *dialog = new JoinTeamDialog(context, answer);
    dialog->open();
    co_await dialog->result();
    co_return *answer;
}

// The same flow as askForInviteCode, handing back a NewTeam.
QCoro::Task<std::optional<NewTeam>> askForNewTeam(QWidget *context)
{
    auto answer = std::make_shared<std::optional<NewTeam>>();
    auto *dialog = new CreateTeamDialog(context, answer);
    dialog->open();
    co_await dialog->result();
    co_return *answer;
}

// Shows exactly one of three bodies. A set failure wins and the members are ignored; an empty list
// shows "No members found."; otherwise there is one row per member. Returns the open dialog
// without waiting for it.
AppDialog *showMembersDialog(QWidget *context,
                             const QString &teamName,
                             const QList<TeamMemberModel> &members,
                             const std::optional<QString> &failure)
{
    auto *dialog = new AppDialog(context, teamName + QStringLiteral(" — Members"));
    dialog->setObjectName(QStringLiteral("MembersDialog"));
    auto *body = new QWidget(dialog->panel());
    body->setFixedWidth(fieldWidth);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (failure) {
        auto *text = new TextLine(QStringLiteral("Failed to load members: ") + *failure, appFont(14), errorColor, body);
        text->setObjectName(QStringLiteral("membersError"));
        text->setWrapping(true);
        column->addWidget(text);
    } else if (members.isEmpty()) {
        auto *text = new TextLine(QStringLiteral("No members found."), appFont(14), teamScreenMuted, body);
        text->setObjectName(QStringLiteral("noMembers"));
        column->addWidget(text);
    } else {
        for (const TeamMemberModel &member : members)
            column->addWidget(memberRow(member, body));
    }
    dialog->content()->addWidget(body);
    dialog->addAction(QStringLiteral("Close"), ButtonKind::text, [d = dialog] { d->done(ModalOverlay::accepted); });
    dialog->open();
    return dialog;
}

// The strings are taken by value so they stay valid across the co_await. Any result other than
// accepted, including Cancel, gives false.
QCoro::Task<bool> confirmWith(QWidget *context, QString title, QString text, QString confirmLabel, ButtonKind kind)
{
    QPointer<AppDialog> dialog = new AppDialog(context, title);
    dialog->addText(text);
    dialog->addAction(
        QStringLiteral("Cancel"), ButtonKind::text, [d = dialog.data()] { d->done(ModalOverlay::rejected); });
    dialog->addAction(confirmLabel, kind, [d = dialog.data()] { d->done(ModalOverlay::accepted); });
    dialog->open();
    const int answer = co_await dialog->result();
    co_return answer == ModalOverlay::accepted;
}

} // namespace tandril
