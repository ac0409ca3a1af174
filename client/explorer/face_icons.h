// The icons of command bar buttons, by FaceId: drawn here, since the mail client's own icon
// set is not ours to ship. The add-in's three get pictures of their own; every other FaceId
// a plain badge that tells ids apart by colour.
#ifndef CLIENT_EXPLORER_FACE_ICONS_H
#define CLIENT_EXPLORER_FACE_ICONS_H

#include <QIcon>

QIcon FaceIcon(int faceId);

#endif  // CLIENT_EXPLORER_FACE_ICONS_H
