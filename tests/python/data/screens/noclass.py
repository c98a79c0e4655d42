# Defines no class of its name.
class something_else(abstractscreenrenderer):
    pass
