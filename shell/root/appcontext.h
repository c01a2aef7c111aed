#pragma once
// The services plus the root: what the shell's views and the page models reach through
// the singleton `App`.

#include "service/context/services.h"
#include "shell/root/root.h"

#include <QtQml/qqmlregistration.h>

class AppContext : public Services {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the program provides App")
    Q_PROPERTY(Root *root READ root CONSTANT)
public:
    struct Deps : Services::Deps {
        Root *root = nullptr;
    };
    explicit AppContext(Deps deps, QObject *parent = nullptr) : Services(deps, parent), m_root(deps.root) {}

    Root *root() const { return m_root; }

private:
    Root *m_root;
};
