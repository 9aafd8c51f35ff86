##
## The wire between a PC's parallel port and the MORLESK VELKOR acquisition
## unit, as velkor's wire trace records it or a logic analyser on the cable
## sees it.
##

'''
The PC writes the eight data lines and reads five status lines of its
parallel port. Every exchange opens with a 100 ms pulse on D5 (0xD0: the
attention pulse of a configuration transfer or a range query, 0xC0: a single
conversion, 0xDF: the arm pulse of a capture) and runs by a four-phase
handshake: D7 low to request, status bit 3 low to answer, D7 high to release,
status bit 3 high again to rest. The unit sends its data as nibbles on status
bits 4 to 7.

Channels: d0 to d7 are the data lines (pins 2 to 9); s3 to s7 the status bits
3 to 7 (pins 15, 13, 12, 10 and 11). Pin 11 (BUSY) reaches the status
register inverted: a velkor trace has s7 as the register reads it; on the
cable, choose the option "source=cable".

Annotations: the pulses, the configuration word with the period it sets, the
range the unit shows after a range query, each single conversion's code as
the voltmeter shows it, each capture sample numbered from the arming, and
warnings for a pulse under 100 ms, a request never answered and a request
written before the unit rested.
'''

from .pd import Decoder
