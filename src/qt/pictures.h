// Pictures of the Qt front end: the nine node pictures drawn at start-up (picture names
// "node:Root", "node:Close", ...), and pictures loaded from icon files.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <string>

namespace frondel {

class ImageList;

// The drawn picture under a "node:..." name; a null icon for any other name.
QIcon drawnPicture(const QString& name);
// The names of the drawn pictures, in a fixed order.
QStringList drawnPictureNames();

// A picture text as the models hold it: a "node:..." name, or the path of an image file
// (backslashes accepted, relative paths taken from the program folder). Files are cached.
// A null icon when nothing can be loaded.
QIcon pictureIcon(const std::string& picture);
QPixmap picturePixmap(const std::string& picture);

// The decoration of a tree node whose image is `image`: an image-list key gives that
// picture; any other non-empty text is an icon path, opened only when it lies inside the
// program's icons folder, and otherwise drawn as the closed-folder picture. An empty
// image gives no picture.
QIcon nodeDecoration(const ImageList* list, std::string_view image);

}  // namespace frondel
