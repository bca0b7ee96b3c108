import { Button, type ButtonProps } from '../components/button/Button'
import { cn } from '../lib/cn'

/** The primary blue-to-purple button of the pages: main actions and "Sauvegarder". */
export function GradientButton({ className, ...props }: ButtonProps) {
  return (
    <Button
      className={cn('bg-gradient-to-r from-blue-600 to-purple-600 text-white hover:from-blue-700 hover:to-purple-700', className)}
      {...props}
    />
  )
}
