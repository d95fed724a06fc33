# Library of the sheets area.
