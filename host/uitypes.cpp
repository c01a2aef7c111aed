#include "host/uitypes.h"

#include "host/platform/dialogs.h"
#include "records/import/importdialogmodel.h"
#include "records/students/rowsmodel.h"
#include "records/students/studentspagemodel.h"
#include "service/session/session.h"
#include "service/signin/signinmodel.h"
#include "shell/root/appcontext.h"
#include "shell/root/root.h"
#include "shell/root/shellmodel.h"

#include <QtQml/qqml.h>

void registerKavriTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterTypesAndRevisions<AppContext, Root, ShellModel, SignInModel, DialogHost>("Kavri.Core", 1);
    qmlRegisterTypesAndRevisions<RowsModel, StudentsPageModel, ImportDialogModel>("Kavri.Core", 1);
    qmlRegisterUncreatableType<service::Session>("Kavri.Core", 1, 0, "Session", QStringLiteral("the program owns the session"));
}
