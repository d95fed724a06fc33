# Library of the kit area.
