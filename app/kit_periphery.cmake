# Library of the kit periphery area: swipe action, sliders, bar chart, payment and number
# formatters with the IBAN lookup, card visuals, the QR scanner sheet, the two-factor sheet and
# the image picker with its camera window, and the camera layer (system, picture folder).
find_package(ZXing REQUIRED CONFIG)
find_package(Qt6 REQUIRED COMPONENTS Multimedia)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)

# The camera and the QR reader: data/camera.so, loaded on first use so that start-up does not
# load Qt Multimedia, its audio stack and the barcode reader.
add_library(camera MODULE
  shared/widgets/qr_scanner/native/camera_module_entry.cpp
  shared/widgets/qr_scanner/native/native_camera.cpp
  shared/widgets/qr_scanner/native/native_camera_device.cpp
  shared/widgets/qr_scanner/native/native_camera.h
  shared/widgets/qr_scanner/native/native_qr_decoder.cpp
)
target_include_directories(camera PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(camera PRIVATE Qt6::Multimedia Qt6::Widgets ZXing::ZXing)
set_target_properties(camera PROPERTIES
  PREFIX "" SUFFIX ".so" OUTPUT_NAME camera
  LIBRARY_OUTPUT_DIRECTORY ${TELLUMO_DATA_DIR}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
tellumo_target(camera PCH)

add_library(tellumo_app_kit_periphery STATIC
  shared/platform/camera/camera.cpp
  shared/platform/camera/camera.h
  shared/platform/camera/camera_controller.cpp
  shared/platform/camera/camera_controller.h
  shared/platform/camera/camera_frame_source.cpp
  shared/platform/camera/camera_frame_source.h
  shared/platform/camera/camera_preview.cpp
  shared/platform/camera/camera_preview.h
  shared/platform/camera/camera_types.h
  shared/platform/camera/capture_files.cpp
  shared/platform/camera/capture_files.h
  shared/platform/camera/file_camera.cpp
  shared/platform/camera/file_camera.h
  shared/platform/camera/system_camera.cpp
  shared/platform/camera/system_camera.h
  shared/services/image_picker.cpp
  shared/services/image_picker.h
  shared/widgets/camera_capture_dialog.cpp
  shared/widgets/camera_capture_dialog.h
  shared/widgets/credit_card_widget.cpp
  shared/widgets/credit_card_widget.h
  shared/widgets/credit_card_widget_painters.cpp
  shared/widgets/credit_card_widget_painters.h
  shared/widgets/iban_bank_tables.cpp
  shared/widgets/iban_bank_tables.h
  shared/widgets/iban_lookup.cpp
  shared/widgets/iban_lookup.h
  shared/widgets/qr_scanner/camera_module_api.h
  shared/widgets/qr_scanner/camera_module_loader.cpp
  shared/widgets/qr_scanner/camera_module_loader.h
  shared/widgets/qr_scanner/qr_camera_frame_source.cpp
  shared/widgets/qr_scanner/qr_camera_frame_source.h
  shared/widgets/qr_scanner/qr_decoder.cpp
  shared/widgets/qr_scanner/qr_decoder.h
  shared/widgets/qr_scanner/qr_frame_source.h
  shared/widgets/qr_scanner/qr_scanner_view.cpp
  shared/widgets/qr_scanner/qr_scanner_view.h
  shared/widgets/qr_scanner/value_notifiers.h
  shared/widgets/qr_scanner_sheet.cpp
  shared/widgets/qr_scanner_sheet.h
  shared/widgets/quillon_bar_chart.cpp
  shared/widgets/quillon_bar_chart.h
  shared/widgets/quillon_qr_code_view.cpp
  shared/widgets/quillon_qr_code_view.h
  shared/widgets/quillon_period_segmented.cpp
  shared/widgets/quillon_period_segmented.h
  shared/widgets/quillon_continuous_slider.cpp
  shared/widgets/quillon_continuous_slider.h
  shared/widgets/quillon_slider.cpp
  shared/widgets/quillon_slider.h
  shared/widgets/quillon_swipe_action.cpp
  shared/widgets/quillon_swipe_action.h
  shared/widgets/quillon_value_slider.cpp
  shared/widgets/quillon_value_slider.h
  shared/widgets/payment_input_formatters.cpp
  shared/widgets/payment_input_formatters.h
  shared/widgets/two_factor_setup_bottom_sheet.cpp
  shared/widgets/two_factor_setup_bottom_sheet.h
  utils/number_formatters.cpp
  utils/number_formatters.h
)
target_link_libraries(tellumo_app_kit_periphery PUBLIC
  tellumo_app_kit tellumo_app_sheets tellumo_app_settings tellumo_app_l10n tellumo_app_services
  tellumo_app_core QCoro6::Core QCoro6::Network Qt6::Widgets
  PRIVATE PkgConfig::QRENCODE)
# Tests link the library without the program's data folder beside them.
target_compile_definitions(tellumo_app_kit_periphery PRIVATE
  TELLUMO_BUILD_DATA_DIR="${TELLUMO_DATA_DIR}")
target_link_libraries(tellumo_app_kit_periphery PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(tellumo_app_kit_periphery camera)
tellumo_target(tellumo_app_kit_periphery PCH)
