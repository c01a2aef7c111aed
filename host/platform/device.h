#pragma once
// Facts about the device the layout depends on.

#include <QString>

namespace device {
// True when the identity names a phone or tablet platform: it contains "Android",
// "iPhone", "iPad" or "Mobile" in any letter case.
bool isPhoneOrTabletIdentity(const QString &identity);
// This platform's identity (product type and name), or the KAVRI_DEVICE_IDENTITY
// variable when set (to try the compact layout on a desktop).
QString platformIdentity();
// The system's dark-appearance preference, read from the application palette.
bool systemPrefersDark();
} // namespace device
