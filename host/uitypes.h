#pragma once
// Registers the C++ types the interface uses under the QML module "Kavri.Core".
void registerKavriTypes();
