# Library of the root area.
