// "Select Your Latitude/Longitude" (LATLONG): the places of latlong.dat in
// a sorted list and the two edit boxes; OK writes "Latitude" and
// "Longitude".
#pragma once

#include "configurator/CityList.h"
#include "core/ConfigStore.h"

#include <QDialog>

#include <filesystem>

class QLineEdit;
class QListWidget;

namespace lumora {

namespace cityid {
inline constexpr int List = 215;
inline constexpr int Latitude = 216;
inline constexpr int Longitude = 217;
inline constexpr int Help = 170;
}  // namespace cityid

inline constexpr int kCityFieldChars = 16;

// latlong.dat read whole, or nothing when it is not a plain readable file.
std::optional<std::string> readCityFile(const std::filesystem::path& file);

class CityDialog : public QDialog {
    Q_OBJECT
public:
    CityDialog(ConfigStore& config, const std::filesystem::path& cityFile, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QLineEdit* latitude() const { return latitude_; }
    QLineEdit* longitude() const { return longitude_; }
    // The entry texts in list order.
    std::vector<std::string> entries() const;

    void useEntry(int row);
    void accept() override;

private:
    ConfigStore& config_;
    QListWidget* list_ = nullptr;
    QLineEdit* latitude_ = nullptr;
    QLineEdit* longitude_ = nullptr;
};

}  // namespace lumora
