# Library of the kit periphery area.
