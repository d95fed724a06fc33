#pragma once

#include <QString>
#include <QStringList>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The team group's rules, apart from the sheets that show them.
namespace group_rules {

// "admin" for "owner" and "admin", "operator", else "member" (also for none); blanks and case
// do not count. Normalising twice changes nothing.
[[nodiscard]] QString normalizeGroupRole(const Json& role);
[[nodiscard]] bool isGroupAdminRole(const Json& role);
// Fixed English texts: "Group Admin", "Group Operator", "Group Member".
[[nodiscard]] QString groupRoleHeadline(const Json& role);
// "ADMIN", "OPERATOR", "MEMBER".
[[nodiscard]] QString groupRoleBadge(const Json& role);

// A copy of the reply's group with its `role` normalised; every other member as it came.
[[nodiscard]] Json normalizeGroupPayload(const Json& group);
// One member of the members reply: role normalised, display `name`, handle text in
// `username`, one picture in both `profilePic` and `profileImage`.
[[nodiscard]] Json normalizeGroupMember(const Json& member);
// The handle with one leading "@", or empty.
[[nodiscard]] QString formatUsernameHandle(const Json& value);

// The members row's line: the first three labels joined by ", ", then " and N more" when there
// are more than three members; empty when none of the first three has a label.
[[nodiscard]] QString membersSummary(const Json& members);
// "Member" for exactly one member, else "Members" (given in the user's language).
[[nodiscard]] QString memberCountWord(qint64 count, const QString& one, const QString& many);

// The group card's initial: the label's first character upper-cased, "G" when blank.
[[nodiscard]] QString groupInitial(const QString& label);
// Whether an image reference shows the initial instead of a picture (empty, or inline SVG).
[[nodiscard]] bool groupAvatarShowsInitial(const QString& reference);

// A member row's id text: `userId`, else `username`, else empty.
[[nodiscard]] QString memberIdText(const Json& member);
// A member row's second line: handle, role headline and e-mail, joined by " • "; empty when the
// member has neither a handle nor an e-mail.
[[nodiscard]] QString memberDetailLine(const Json& member);

// The members the admin role may go to: everybody but the seller.
[[nodiscard]] Json eligibleSuccessors(const Json& members, const QString& ownUsername);

}  // namespace group_rules

}  // namespace tellumo::app
