/*
 * Words the message for data that cannot be opened: a short one for failures that are not the
 * database's, else a long one that names the file and the ways out.
 */
#include "ui/startup_message.h"

#include "store/store.h"
#include "store/store_error.h"

namespace sentrel {

QString cannotOpenDataText(const QString &programDirectory, const StoreError &failure)
{
    // A failure of the password key is not the database's.
    if (failure.kind() != StoreError::Kind::Engine && failure.kind() != StoreError::Kind::File)
        return QStringLiteral("Sentrel cannot open its data:\n") + failure.message();
    // The two-argument arg() fills both places in one pass, so a "%2" inside the path stays as it
    // is.
    return QStringLiteral("Sentrel cannot open its database\n%1\n\n%2\n\n"
                          "Check that you may read and write this file and its folder, and that "
                          "no other program holds the file. If the file is damaged, move it aside "
                          "(or rename it) and start Sentrel again: it then starts with a new, "
                          "empty database. After a compaction, backup.db in the same folder is "
                          "the database as it was before.")
        .arg(m::databasePathIn(programDirectory), failure.message());
}

} // namespace sentrel
