#include "host/uitypes.h"

#include "host/platform/dialogs.h"
#include "shell/theme/emojiglyph.h"

#include <QtQml/qqml.h>

// Generated from the QML_ELEMENT classes of the core library (its QML module Kavri.Core).
void qml_register_types_Kavri_Core();

void registerKavriTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Called here, not left to the first `import Kavri.Core`: the core library is static,
    // and the singletons below are registered into the same module.
    qml_register_types_Kavri_Core();
    // The platform layer sits below the core library and has no QML module of its own.
    qmlRegisterTypesAndRevisions<DialogHost>("Kavri.Core", 1);
    // Drawing needs Qt Quick, which the core library does not link.
    qmlRegisterType<EmojiGlyph>("Kavri.Core", 1, 0, "EmojiGlyph");
}
