# Library of the kit periphery area: swipe action, sliders, bar chart, payment and number
# formatters with the IBAN lookup, card visuals, the QR scanner sheet, the two-factor sheet and
# the image picker with its camera window.
find_package(ZXing REQUIRED CONFIG)
find_package(Qt6 REQUIRED COMPONENTS Multimedia)

add_library(tellumo_app_kit_periphery STATIC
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
  tellumo_app_core QCoro6::Core QCoro6::Network Qt6::Widgets Qt6::Multimedia
  PRIVATE ZXing::ZXing)
tellumo_target(tellumo_app_kit_periphery PCH)
