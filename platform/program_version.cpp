// The version of this build, set by the build (TAVIRA_VERSION, the same that
// it writes into tavira.ver); kept in a file of its own, so that a new
// version compiles this file alone.
#include "platform/program_signature.h"

namespace platform {

QString programVersion() { return QStringLiteral(TAVIRA_VERSION); }

}  // namespace platform
