/*
 * Supplies the content of steps 2 and 4 as an empty QLabel, showing no text.
 */
#include <QLabel>

#include "modules/business/pages/products_page/multi_step_product_modal.h"

namespace tellumo::app {

QWidget* MultiStepProductModal::_buildStep2Content() { return new QLabel(); }
QWidget* MultiStepProductModal::_buildStep4Content() { return new QLabel(); }

}  // namespace tellumo::app
